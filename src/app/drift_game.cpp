#include "app/drift_game.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "app/back_key.h"
#include "app/driver_controls.h"
#include "app/game.h"
#include "app/report.h"
#include "app/script_catalog.h"
#include "app/texture_check.h"
#include "app/window_session.h"
#include "core/runtime.h"
#include "platform/adservice/local_ad_service.h"
#include "platform/model/car_model.h"
#include "platform/model/car_model_shelf.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/vehicle_stepper.h"
#include "vehicle/vehicle_package.h"

namespace drift {

namespace {

bool parseIndex(const std::string& s, int& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

int checkAll(SceneFileSource& source, std::ostream& out, std::ostream& err) {
  PersistentStore store;
  int bad = 0, badFiles = 0;
  std::vector<CarParams> cars;
  std::string carError;
  if (!loadCarCatalog(assetDir(), cars, carError)) {
    err << "drift: " << carError << "\n";
    ++bad;
  } else if (std::vector<CarModel> models; !loadCarModels(assetDir(), cars, models, carError)) {
    // A run reads a model only when a scene shows its car; the check reads them all.
    err << "drift: " << carError << "\n";
    ++badFiles;
  }
  for (int i = 0; i < source.sceneCount(); ++i) {
    Runtime rt(store);
    std::string error;
    if (!source.loadLibrary(rt.materials(), error)) {
      err << "drift: " << error << "\n";
      return kExitBadData;
    }
    if (i == 0) badFiles += checkTextureFiles(rt.materials(), assetDir(), err);
    if (!source.build(i, rt, error)) {
      err << "drift: " << error << "\n";
      ++bad;
    } else {
      rt.discardStaged();
    }
  }
  out << "drift: " << source.sceneCount() - bad << " of " << source.sceneCount()
      << " scenes load\n";
  return bad == 0 && badFiles == 0 ? kExitDone : kExitBadData;
}

// The autopilot's run stops two seconds after its end shows, or at 200 seconds.
constexpr double kAutopilotLimit = 200, kAfterEnd = 2;

}  // namespace

// What a scene runs with, in the order they must go: the runtime before the services it uses.
struct Game::World {
  World(PersistentStore& store, const std::vector<CarParams>& cars)
      : rt(store),
        vehicles(rt, cars),
        stepper(physics, vehicles),
        models(assetDir(), cars.size()) {}
  LocalAdService ads;
  PhysicsWorld physics;
  Runtime rt;
  VehiclePackage vehicles;
  VehicleStepper stepper;
  CarModelShelf models;  // the line-up's looks, read as the window's scenes show them
};

Game::Game(const Options& options, std::ostream& out, std::ostream& err)
    : o_(options), out_(out), err_(err), in_(&std::cin) {}

Game::~Game() {
  if (record_) std::fclose(record_);
  if (telemetryFile_) std::fclose(telemetryFile_);
}

void Game::DriverStage::run(Runtime& rt) {
  if (inner) inner->run(rt);
  rt.input().drive = controls;
}

Runtime* Game::runtime() { return world_ ? &world_->rt : nullptr; }

std::string Game::reportText() {
  return world_ && runEnd_ ? buildReport(world_->rt, &world_->ads) : std::string();
}

bool Game::fail(int status) {
  status_ = status;
  over_ = true;
  return false;
}

bool Game::start() {
  started_ = true;
  if (!load()) {
    over_ = true;
    return false;
  }
  return true;
}

bool Game::load() {
  const Options& o = o_;
  if (o.help) {
    out_ << usageText();
    return fail(kExitDone);
  }
  if (o.version) {
    out_ << "drift " << DRIFT_VERSION << "\n";
    return fail(kExitDone);
  }
  if (!o.screenshot.empty() && o.headless) {
    err_ << "drift: --screenshot needs a window; leave out --headless\n";
    return fail(kExitBadCommandLine);
  }

  registerGameScripts(registry_);
  source_ = std::make_unique<SceneFileSource>(assetDir(), registry_);
  std::string error;
  if (!source_->loadBuildList(error)) {
    err_ << "drift: " << error << "\n";
    return fail(kExitBadData);
  }
  if (o.check) return fail(checkAll(*source_, out_, err_));

  // A replay brings its own inputs, time steps, scene and driver.
  inputFile_ = o.replay.empty() ? o.input : o.replay;
  if (!inputFile_.empty() && !timeline_.load(inputFile_, registry_, error)) {
    err_ << "drift: " << error << "\n";
    return fail(kExitBadData);
  }
  sceneArg_ = o.scene;
  autopilot_ = o.autopilot;
  if (!o.replay.empty()) {
    const TimelineEvent* start = timeline_.start();
    if (!start || timeline_.recordedFrames() == 0) {
      err_ << "drift: " << o.replay << ": not a recording (no start line or no steps)\n";
      return fail(kExitBadData);
    }
    sceneArg_ = start->scene;
    autopilot_ = start->autopilot;
  }

  driving_ = !o.driver.empty();
  if (o.headless && !o.frames && !o.seconds && !autopilot_ && inputFile_.empty() && !driving_) {
    err_ << "drift: --headless needs --frames, --seconds, --autopilot, a timeline or a driver\n";
    return fail(kExitBadCommandLine);
  }
  int sceneIndex = -1;
  const bool sceneIsIndex = parseIndex(sceneArg_, sceneIndex);
  if (sceneIsIndex && (sceneIndex < 0 || sceneIndex >= source_->sceneCount())) {
    err_ << "drift: --scene " << sceneArg_ << ": the build list has scenes 0 to "
         << source_->sceneCount() - 1 << "\n";
    return fail(kExitBadCommandLine);
  }

  if (!loadCarCatalog(assetDir(), cars_, error)) {
    err_ << "drift: " << error << "\n";
    return fail(kExitBadData);
  }

  storeFile_ = std::make_unique<FileStore>(o.store.empty() ? FileStore::defaultPath() : o.store);
  FileStore::LoadResult loaded = storeFile_->load(store_);
  if (loaded.refused && !o.store.empty()) {
    err_ << "drift: --store: " << loaded.warning << "\n";
    return fail(kExitBadCommandLine);
  }
  if (!loaded.warning.empty())
    err_ << "drift: " << loaded.warning << (loaded.refused ? "; playing without saving" : "")
         << "\n";

  world_ = std::make_unique<World>(store_, cars_);
  Runtime& rt = world_->rt;
  world_->vehicles.setAutopilot(autopilot_);
  rt.setVehicles(&world_->vehicles);
  rt.setPhysicsStage(&world_->physics);
  if (!source_->loadLibrary(rt.materials(), error)) {
    err_ << "drift: " << error << "\n";
    return fail(kExitBadData);
  }
  rt.setAds(&world_->ads);
  rt.setServiceStage(&world_->ads);
  rt.setSceneSource(source_.get());
  timeline_.setBackKey(pressBack);
  if (!inputFile_.empty()) rt.setInputStage(&timeline_);
  if (driving_) {
    // The driver's controls come after the timeline's, which may still press buttons.
    driverStage_.inner = inputFile_.empty() ? nullptr : &timeline_;
    rt.setInputStage(&driverStage_);
  }
  // Headless, the GUI's screen is the default window's, at the density given if any.
  rt.gui().setPixelsPerInch(o.ppi);
  if (!o.headless) {
    window_ = std::make_unique<WindowSession>();
    bool noDisplay = false;
    if (!window_->open(o, rt, world_->ads, world_->vehicles, world_->models,
                       inputFile_.empty() ? nullptr : &timeline_, error, noDisplay)) {
      err_ << "drift: " << error << "\n";
      if (noDisplay) err_ << "drift: no display here; --headless runs without one\n";
      return fail(noDisplay ? kExitBadCommandLine : kExitBadData);
    }
  }
  openedMs_ = msSinceStart();
  if (sceneIsIndex) {
    if (!rt.loadNow(sceneIndex, error)) {
      err_ << "drift: " << error << "\n";
      return fail(kExitBadData);
    }
  } else {
    if (!source_->buildFile(sceneArg_, rt, error)) {
      err_ << "drift: " << error << "\n";
      return fail(kExitBadData);
    }
    rt.commitStaged(source_->buildIndexOf(sceneArg_));
  }
  sceneMs_ = msSinceStart();

  if (!o.record.empty()) {
    record_ = std::fopen(o.record.c_str(), "w");
    if (!record_) {
      err_ << "drift: --record " << o.record << ": cannot be written\n";
      return fail(kExitBadCommandLine);
    }
    TimelineEvent start{};
    start.kind = TimelineEvent::Kind::Start;
    start.scene = sceneArg_;
    start.autopilot = autopilot_;
    std::fprintf(record_, "%s\n", timelineLine(start).c_str());
  }

  if (!o.telemetry.empty()) {
    telemetryFile_ = std::fopen(o.telemetry.c_str(), "w");
    if (!telemetryFile_) {
      err_ << "drift: --telemetry " << o.telemetry << ": cannot be written\n";
      return fail(kExitBadCommandLine);
    }
  }

  // How long to run: the frames or seconds asked for; a replay's recorded frames; headless, a
  // timeline's last frame; with the autopilot, until two seconds after the run ends, or 200
  // seconds.
  if (o.frames)
    frames_ = *o.frames;
  else if (o.seconds)
    frames_ = static_cast<long long>(std::ceil(*o.seconds / o.dt - 1e-9));
  else if (!o.replay.empty())
    frames_ = timeline_.recordedFrames();
  else if (o.headless && !o.input.empty() && !autopilot_ && !driving_)
    frames_ = std::max(timeline_.recordedFrames(),
                       timeline_.events().empty() ? 0 : timeline_.events().back().frame + 1);
  else if (!o.screenshot.empty())
    frames_ = static_cast<long long>(std::ceil(2.0 / o.dt));
  // A window runs until closed, unless a length or the autopilot's end says otherwise.
  untilEnd_ = o.headless || autopilot_;
  // Screenshots and replays take fixed steps, so that what they show is repeatable.
  fixedSteps_ = o.headless || !o.screenshot.empty();
  runEnd_ = std::make_unique<RunEnd>(rt);
  return true;
}

void Game::rest() {
  if (window_) window_->rest(0.05f);
}

bool Game::step() {
  waiting_ = false;
  if (!started_ || over_) return false;
  if (frames_ >= 0 && frame_ >= frames_) {
    over_ = true;
    return false;
  }
  Runtime& rt = world_->rt;
  int due = 1;
  if (window_) {
    // Screenshots and replays show a frame a display, so that what they show is repeatable;
    // otherwise game frames follow the clock.
    const bool fixed = fixedSteps_ || !o_.replay.empty();
    // Without focus the frames go on at a resting pace and the scene hears of it: a track
    // pauses itself there (game time stands still) and shows its pause menu.
    waiting_ = window_->waitForFocus(rt, fixed);
    rt.input().windowFocused = !waiting_;
    // A displayed frame between two game frames runs none and is drawn all the same, blended
    // (see WindowSession::finishFrame); the first is drawn after a game frame.
    due = waiting_ ? 1 : window_->dueFrames(o_.dt, fixed);
    if (frame_ == 0) due = std::max(due, 1);
  }
  for (int i = 0; i < due; ++i)
    if (!runFrame() || modelMissing()) return false;
  if (window_) {
    window_->finishFrame(rt);
    if (modelMissing()) return false;
    if (window_->quitRequested()) {
      over_ = true;
      return false;
    }
  }
  return true;
}

bool Game::modelMissing() {
  if (!window_ || window_->modelError().empty()) return false;
  err_ << "drift: " << window_->modelError() << "\n";
  fail(kExitBadData);
  return true;
}

bool Game::runFrame() {
  Runtime& rt = world_->rt;
  const long long f = frame_;
  const float recorded = o_.replay.empty() ? 0.0f : timeline_.stepOf(f);
  const float dt = recorded > 0 ? recorded : o_.dt;
  if (beforeFrame_ && prepared_ != f) beforeFrame_(f);
  prepared_ = f;
  if (telemetryFile_ || driving_) {
    const std::string& state = telemetry_.line(rt, f, runEnd_->ended());
    if (telemetryFile_) {
      std::fwrite(state.data(), 1, state.size(), telemetryFile_);
      std::fputc('\n', telemetryFile_);
    }
    if (driving_ && !exchange(state)) return false;
  }
  rt.frame(dt);
  ++frame_;
  if (!timeline_.error().empty()) {
    err_ << "drift: " << timeline_.error() << "\n";
    if (record_) std::fclose(record_);
    record_ = nullptr;
    return fail(kExitBadData);
  }
  if (record_) writeRecordedFrame(f, dt);
  std::string saveError;
  if (!storeFile_->saveIfDirty(store_, &saveError) && !saveReported_) {
    err_ << "drift: " << saveError << "\n";
    saveReported_ = true;
  }
  if (frames_ < 0 && untilEnd_) {
    if (runEnd_->ended() && rt.clock().time() >= runEnd_->endedAt() + kAfterEnd - 1e-9) {
      over_ = true;
      return false;
    }
    // Counted in frames too: a headless run paused by its timeline takes no game time.
    const bool framesOut = o_.headless && static_cast<double>(frame_) * o_.dt >= kAutopilotLimit;
    if (rt.clock().time() >= kAutopilotLimit - 1e-9 || framesOut) {
      over_ = true;
      return false;
    }
  }
  if (frames_ >= 0 && frame_ >= frames_) {
    over_ = true;
    return false;
  }
  return true;
}

bool Game::exchange(const std::string& state) {
  out_ << state << "\n";
  out_.flush();
  if (!std::getline(*in_, controlsLine_)) {
    over_ = true;  // the driver is done
    return false;
  }
  ++controlsLineNo_;
  std::string error;
  if (!parseDriverControls(controlsLine_, driverStage_.controls, error)) {
    err_ << "drift: --driver stdio: line " << controlsLineNo_ << ": " << error << "\n";
    return fail(kExitBadData);
  }
  return true;
}

void Game::writeRecordedFrame(long long f, float dt) {
  // The player's actions came before the timeline's in the input step.
  actions_.clear();
  if (window_)
    for (const TimelineEvent& e : window_->playerActions()) actions_.push_back(&e);
  for (const TimelineEvent* e : timeline_.appliedThisFrame()) actions_.push_back(e);
  frameEvents_.clear();
  recorder_.frame(f, dt, world_->rt.input(), actions_, frameEvents_);
  for (const TimelineEvent& e : frameEvents_)
    std::fprintf(record_, "%s\n", timelineLine(e).c_str());
}

int Game::finish() {
  if (finished_) return status_;
  finished_ = true;
  // A start that failed, or bad data met on the way: the status is set and nothing follows.
  if (!started_ || !world_ || status_ != kExitDone || !runEnd_) return status_;
  if (record_ && std::fclose(record_) != 0)
    err_ << "drift: --record " << o_.record << ": write failed\n";
  record_ = nullptr;
  if (telemetryFile_ && std::fclose(telemetryFile_) != 0)
    err_ << "drift: --telemetry " << o_.telemetry << ": write failed\n";
  telemetryFile_ = nullptr;
  std::string error;
  if (window_ && !o_.screenshot.empty() && !window_->screenshot(o_.screenshot, error)) {
    err_ << "drift: --screenshot " << o_.screenshot << ": " << error << "\n";
    return status_ = kExitBadCommandLine;
  }
  if (window_ && std::getenv("DRIFT_TIMING")) {
    // Where start-up goes: each figure is milliseconds since the program started.
    const WindowSession::Timings t = window_->timings();
    err_ << "drift: window and GL context " << t.window << ", renderer ready " << t.renderer
         << ", scene loaded " << sceneMs_ << " (from " << openedMs_ << ")\n";
    err_ << "drift: first frame shown " << t.firstFrame << " ms after start\n";
  }
  if (o_.reportJson) out_ << reportText() << "\n";
  return status_;
}

}  // namespace drift
