#include "app/window_session.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>

#include "app/game.h"
#include "core/runtime.h"
#include "platform/adservice/local_ad_service.h"
#include "platform/render/renderer.h"
#include "platform/window/platform_audio.h"
#include "platform/window/platform_input.h"
#include "platform/window/window.h"
#include "vehicle/vehicle_package.h"

namespace drift {

namespace {

// The window's input first, then the timeline, whose values hold until the player moves.
class InputStages final : public FrameStage {
 public:
  InputStages(FrameStage& platform, FrameStage* timeline)
      : platform_(platform), timeline_(timeline) {}
  void run(Runtime& rt) override {
    platform_.run(rt);
    if (timeline_) timeline_->run(rt);
  }

 private:
  FrameStage& platform_;
  FrameStage* timeline_;
};

constexpr float kMaxStep = 0.1f;

const auto gProcessStart = std::chrono::steady_clock::now();  // as the program's statics start

}  // namespace

struct WindowSession::State {
  Window window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<PlatformInput> input;
  std::unique_ptr<InputStages> stages;
  PlatformAudio audio;
  std::unique_ptr<SoundAfterRender> sound;  // sounds of the frame, before its objects leave
  LocalAdService* ads = nullptr;
  std::uint64_t lastFrame = 0;
  double firstFrameMs = -1;
  bool quit = false;

  ~State() {
    if (renderer) renderer->shutdown();
  }
};

WindowSession::WindowSession() : s_(std::make_unique<State>()) {}
WindowSession::~WindowSession() {
  s_.reset();  // GL objects, audio and the window go first
  SDL_Quit();
}

bool WindowSession::open(const Options& o, Runtime& rt, LocalAdService& ads,
                         VehiclePackage& vehicles, FrameStage* timeline, std::string& error,
                         bool& noDisplay) {
  State& s = *s_;
  noDisplay = false;
  if (!s.window.open("Drift", o.width, o.height, error)) {
    noDisplay = true;
    return false;
  }
  s.renderer = std::make_unique<Renderer>(assetDir());
  if (!s.renderer->init(error)) return false;
  s.renderer->setViewport(s.window.drawableWidth(), s.window.drawableHeight());
  s.renderer->setAds(&ads);
  s.renderer->setVehicles(&vehicles);
  s.renderer->keepFrames(!o.screenshot.empty());  // read after the last frame is shown
  s.input = std::make_unique<PlatformInput>(&s.window);
  s.stages = std::make_unique<InputStages>(*s.input, timeline);
  rt.setInputStage(s.stages.get());
  s.sound = std::make_unique<SoundAfterRender>(s.audio, s.renderer.get(), &vehicles);
  rt.setRenderStage(s.sound.get());
  rt.gui().setScreenSize(s.window.drawableWidth(), s.window.drawableHeight());
  std::string audioError;
  if (!s.audio.open(assetDir(), audioError)) SDL_Log("drift: no sound: %s", audioError.c_str());
  s.ads = &ads;
  s.lastFrame = SDL_GetPerformanceCounter();
  return true;
}

float WindowSession::nextStep(Runtime& rt, float fixedStep) {
  State& s = *s_;
  // Without focus the game waits: no frame runs, so neither the clock nor the drift counter moves.
  while (s.input->paused() && !s.input->quitRequested() && fixedStep <= 0) {
    s.audio.setPaused(true);
    SDL_Delay(50);
    s.input->run(rt);
    s.lastFrame = SDL_GetPerformanceCounter();
  }
  s.audio.setPaused(false);
  s.renderer->setViewport(s.window.drawableWidth(), s.window.drawableHeight());
  const std::uint64_t now = SDL_GetPerformanceCounter();
  const float real = static_cast<float>(static_cast<double>(now - s.lastFrame) /
                                        static_cast<double>(SDL_GetPerformanceFrequency()));
  s.lastFrame = now;
  return fixedStep > 0 ? fixedStep : std::min(real, kMaxStep);
}

void WindowSession::finishFrame(Runtime& rt) {
  State& s = *s_;
  s.window.swap();
  if (s.firstFrameMs < 0) s.firstFrameMs = msSinceStart();
  if (s.input->frameTimeToggled()) s.renderer->toggleFrameTimeOverlay();
  // A full-screen ad takes the first tap on its close box, and the back key, for itself.
  if (auto close = s.renderer->adCloseRect()) {
    const float h = static_cast<float>(s.renderer->height());
    for (int i = 0; i < rt.input().touchCount(); ++i) {
      const TouchSample t = rt.input().touch(i);
      const float x = t.position.x, y = h - t.position.y;
      if (t.phase == TouchPhase::Began && x >= close->x && x <= close->x + close->width &&
          y >= close->y && y <= close->y + close->height)
        s.ads->closeShown();
    }
    if (s.input->backRequested()) s.ads->closeShown();
  } else if (s.input->backRequested() && rt.activeBuildIndex() != 0) {
    rt.load(0);  // the back key leaves any scene for the garage
  }
  s.quit = s.input->quitRequested();
}

bool WindowSession::quitRequested() const { return s_->quit; }

bool WindowSession::screenshot(const std::string& png, std::string& error) const {
  return s_->renderer->screenshot(png, error);
}

double WindowSession::firstFrameMs() const { return s_->firstFrameMs; }

double msSinceStart() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gProcessStart)
      .count();
}

}  // namespace drift
