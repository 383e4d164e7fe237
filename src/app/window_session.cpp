#include "app/window_session.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "app/back_key.h"
#include "app/frame_pacer.h"
#include "app/game.h"
#include "core/runtime.h"
#include "platform/adservice/local_ad_service.h"
#include "platform/audio/platform_audio.h"
#include "platform/model/car_model_shelf.h"
#include "platform/render/program_cache.h"
#include "platform/render/renderer.h"
#include "platform/scenefile/input_timeline.h"
#include "platform/window/platform_input.h"
#include "platform/window/window.h"
#include "vehicle/vehicle_package.h"

namespace drift {

namespace {

constexpr double kMaxLag = 0.1;  // seconds of game time a displayed frame may catch up on

const auto gProcessStart = std::chrono::steady_clock::now();  // as the program's statics start

}  // namespace

// A game frame's part of drawing; the frames are drawn when shown, in finishFrame().
struct GameFrameStage final : FrameStage {
  WindowSession::State* owner = nullptr;
  void run(Runtime& rt) override;
};

// The input step: the window's input first, then the timeline, whose values hold until the
// player moves.
struct WindowSession::State final : FrameStage {
  Window window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<PlatformInput> input;
  InputTimeline* timeline = nullptr;
  bool recording = false;
  std::vector<TimelineEvent> actions;
  PlatformAudio audio;
  std::unique_ptr<SoundAfterRender> sound;  // sounds of the frame, before its objects leave
  LocalAdService* ads = nullptr;
  VehiclePackage* vehicles = nullptr;
  CarModelShelf* models = nullptr;
  std::string modelError;
  GameFrameStage gameFrame;
  std::uint64_t lastFrame = 0;
  std::optional<FramePacer> pacer;  // made with the first real-time frame's step
  float pacerStep = 0;
  bool fixed = true;  // a game frame a displayed frame, drawn as it ends
  WindowSession::Timings timings;
  bool quit = false;

  ~State() override {
    if (renderer) renderer->shutdown();
  }
  void run(Runtime& rt) override;
  // Reads the models of the scene's cars not read yet, before the renderer builds them: false
  // (with modelError set) once one cannot be.
  bool carsModelled();
  void followPlayer(Runtime& rt);
  void act(TimelineEvent::Kind kind, std::string object = {}, std::string adAction = {});
};

void GameFrameStage::run(Runtime& rt) {
  if (owner->carsModelled()) owner->renderer->gameFrame(rt);
}

bool WindowSession::State::carsModelled() {
  if (!modelError.empty()) return false;
  for (const CarSnapshot* c : vehicles->carSnapshots())
    if (c->object.present() && !models->need(c->resolvedIndex, modelError)) return false;
  return true;
}

void WindowSession::State::run(Runtime& rt) {
  actions.clear();
  input->run(rt);
  if (!input->passive()) followPlayer(rt);
  if (timeline) timeline->run(rt);
}

void WindowSession::State::act(TimelineEvent::Kind kind, std::string object, std::string adAction) {
  if (!recording) return;
  TimelineEvent e{};
  e.kind = kind;
  e.object = std::move(object);
  e.adAction = std::move(adAction);
  actions.push_back(std::move(e));
}

void WindowSession::State::followPlayer(Runtime& rt) {
  for (int i = 0; i < input->pressCount(); ++i)
    act(TimelineEvent::Kind::Press, std::string(input->pressed(i).name()));
  input->clearPresses();
  // A full-screen ad takes the first tap on its close box, and the back key, for itself.
  if (auto close = ads->closeRect(renderer->width(), renderer->height())) {
    const float h = static_cast<float>(renderer->height());
    for (int i = 0; i < rt.input().touchCount(); ++i) {
      const TouchSample t = rt.input().touch(i);
      const float x = t.position.x, y = h - t.position.y;
      if (t.phase == TouchPhase::Began && x >= close->x && x <= close->x + close->width &&
          y >= close->y && y <= close->y + close->height && ads->closeShown())
        act(TimelineEvent::Kind::Ad, {}, "close");
    }
  }
  if (input->backRequested()) {
    pressBack(rt);
    act(TimelineEvent::Kind::Back);
  }
}

WindowSession::WindowSession() : s_(std::make_unique<State>()) {}
WindowSession::~WindowSession() {
  s_.reset();  // GL objects, audio and the window go first
  SDL_Quit();
}

bool WindowSession::open(const Options& o, Runtime& rt, LocalAdService& ads,
                         VehiclePackage& vehicles, CarModelShelf& models, InputTimeline* timeline,
                         std::string& error, bool& noDisplay) {
  State& s = *s_;
  noDisplay = false;
  // The text faces bake on worker threads while the window and its GL context are made.
  s.renderer = std::make_unique<Renderer>(assetDir());
  s.renderer->setProgramCache(gfx::ProgramCache::defaultFolder());
  s.renderer->prepare();
  if (!s.window.open("Drift", o.width, o.height, error)) {
    noDisplay = true;
    return false;
  }
  s.timings.window = msSinceStart();
  if (!s.renderer->init(error)) return false;
  s.timings.renderer = msSinceStart();
  s.renderer->setViewport(s.window.drawableWidth(), s.window.drawableHeight());
  s.renderer->setAds(&ads);
  s.renderer->setVehicles(&vehicles);
  s.vehicles = &vehicles;
  s.models = &models;
  s.renderer->setCarModels(&models.models());
  s.renderer->keepFrames(!o.screenshot.empty());  // read after the last frame is shown
  s.input = std::make_unique<PlatformInput>(&s.window, false);
  s.input->setPassive(!o.replay.empty());
  s.timeline = timeline;
  if (timeline && o.replay.empty()) timeline->setAfterPlatform(true);
  s.recording = !o.record.empty();
  rt.setInputStage(&s);
  s.gameFrame.owner = &s;
  s.sound = std::make_unique<SoundAfterRender>(s.audio, &s.gameFrame, &vehicles);
  rt.setRenderStage(s.sound.get());
  s.window.setGivenPixelsPerInch(o.ppi);
  rt.gui().setScreenSize(s.window.drawableWidth(), s.window.drawableHeight());
  rt.gui().setPixelsPerInch(s.window.pixelsPerInch());
  s.ads = &ads;
  s.lastFrame = SDL_GetPerformanceCounter();
  return true;
}

bool WindowSession::waitForFocus(Runtime& rt, bool fixed) {
  State& s = *s_;
  auto waiting = [&] { return s.input->paused() && !s.input->quitRequested() && !fixed; };
  if (!waiting()) return false;
  s.audio.setPaused(true);
  s.input->run(rt);
  s.lastFrame = SDL_GetPerformanceCounter();
  return waiting();
}

void WindowSession::rest(float seconds) {
  SDL_Delay(static_cast<Uint32>(std::clamp(seconds * 1000.0f, 1.0f, 50.0f)));
}

int WindowSession::dueFrames(float step, bool fixed) {
  State& s = *s_;
  s.audio.setPaused(false);
  s.renderer->setViewport(s.window.drawableWidth(), s.window.drawableHeight());
  const std::uint64_t now = SDL_GetPerformanceCounter();
  const double real =
      static_cast<double>(now - s.lastFrame) / static_cast<double>(SDL_GetPerformanceFrequency());
  s.lastFrame = now;
  s.fixed = fixed;
  if (fixed) return 1;
  if (!s.pacer || s.pacerStep != step) s.pacer.emplace(step, kMaxLag), s.pacerStep = step;
  return s.pacer->due(real);
}

void WindowSession::finishFrame(Runtime& rt) {
  State& s = *s_;
  // A scene loaded at the end of the game frame is drawn as it starts, so its cars are read now.
  if (!s.carsModelled()) return;
  // Part way to the next game frame by the real time already counted toward it.
  s.renderer->draw(rt, s.fixed || !s.pacer ? 1.0f : static_cast<float>(s.pacer->part()));
  s.window.swap();
  if (s.timings.firstFrame < 0) {
    s.timings.firstFrame = msSinceStart();
    // Pads and the sound device open once the first frame is up: looking for them can take a
    // tenth of a second, which the garage need not wait for.
    s.input->openPads();
    std::string audioError;
    if (!s.audio.open(assetDir(), audioError)) SDL_Log("drift: no sound: %s", audioError.c_str());
  }
  if (s.input->frameTimeToggled()) s.renderer->toggleFrameTimeOverlay();
  s.quit = s.input->quitRequested();
}

bool WindowSession::quitRequested() const { return s_->quit; }

const std::string& WindowSession::modelError() const { return s_->modelError; }

const std::vector<TimelineEvent>& WindowSession::playerActions() const { return s_->actions; }

bool WindowSession::screenshot(const std::string& png, std::string& error) const {
  return s_->renderer->screenshot(png, error);
}

WindowSession::Timings WindowSession::timings() const { return s_->timings; }

double msSinceStart() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gProcessStart)
      .count();
}

}  // namespace drift
