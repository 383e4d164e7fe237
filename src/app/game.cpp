#include "app/game.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "app/input_recorder.h"
#include "app/report.h"
#include "app/script_catalog.h"
#include "app/window_session.h"
#include "core/runtime.h"
#include "platform/adservice/local_ad_service.h"
#include "platform/physics/physics_world.h"
#include "platform/scenefile/car_data.h"
#include "platform/scenefile/input_timeline.h"
#include "platform/scenefile/scene_file_source.h"
#include "platform/store/file_store.h"
#include "track/lap_system.h"
#include "track/sure_manager.h"
#include "vehicle/vehicle_package.h"

namespace drift {

std::string assetDir() {
  const char* env = std::getenv("DRIFT_ASSETS");
  return env && *env ? std::string(env) : std::string(DRIFT_ASSET_DIR);
}

bool loadCarCatalog(const std::string& assets, std::vector<CarParams>& cars, std::string& error) {
  constexpr int kLineup = 20;
  cars.assign(kLineup, CarParams{});
  for (int i = 0; i < kLineup; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/cars/car%02d.json", i);
    if (!loadCarParams(assets + name, cars[static_cast<std::size_t>(i)], error)) return false;
  }
  return true;
}

namespace {

bool parseIndex(const std::string& s, int& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Watches for the end of a run: the lap controller's results panel or the countdown's final
// panel showing.
class RunEnd {
 public:
  explicit RunEnd(Runtime& rt) : rt_(rt) {}
  bool ended() {
    if (endedAt_ < 0 && shown()) endedAt_ = rt_.clock().time();
    return endedAt_ >= 0;
  }
  double endedAt() const { return endedAt_; }

 private:
  bool shown() {
    // The scripts to watch are looked up once a scene; their panels are set when they start.
    if (serial_ != rt_.sceneSerial()) {
      serial_ = rt_.sceneSerial();
      laps_.clear();
      countdowns_.clear();
      for (const auto& s : rt_.scripts()) {
        if (auto* lap = dynamic_cast<const lapsystem*>(s.get())) laps_.push_back(lap);
        if (auto* sure = dynamic_cast<const sureManager*>(s.get())) countdowns_.push_back(sure);
      }
    }
    for (const lapsystem* lap : laps_)
      if (lap->FinishObj.activeSelf()) return true;
    for (const sureManager* sure : countdowns_)
      if (sure->finalPanel.activeSelf()) return true;
    return false;
  }
  Runtime& rt_;
  std::uint64_t serial_ = 0;
  std::vector<const lapsystem*> laps_;
  std::vector<const sureManager*> countdowns_;
  double endedAt_ = -1;
};

int checkAll(SceneFileSource& source, std::ostream& out, std::ostream& err) {
  PersistentStore store;
  int bad = 0;
  std::vector<CarParams> cars;
  std::string carError;
  if (!loadCarCatalog(assetDir(), cars, carError)) {
    err << "drift: " << carError << "\n";
    ++bad;
  }
  for (int i = 0; i < source.sceneCount(); ++i) {
    Runtime rt(store);
    std::string error;
    if (!source.loadLibrary(rt.materials(), error)) {
      err << "drift: " << error << "\n";
      return kExitBadData;
    }
    if (!source.build(i, rt, error)) {
      err << "drift: " << error << "\n";
      ++bad;
    } else {
      rt.discardStaged();
    }
  }
  out << "drift: " << source.sceneCount() - bad << " of " << source.sceneCount()
      << " scenes load\n";
  return bad == 0 ? kExitDone : kExitBadData;
}

}  // namespace

int runDrift(const Options& o, std::ostream& out, std::ostream& err,
             const std::function<void(long long frame)>& beforeFrame) {
  if (o.help) {
    out << usageText();
    return kExitDone;
  }
  if (o.version) {
    out << "drift " << DRIFT_VERSION << "\n";
    return kExitDone;
  }
  if (!o.screenshot.empty() && o.headless) {
    err << "drift: --screenshot needs a window; leave out --headless\n";
    return kExitBadCommandLine;
  }

  ScriptRegistry registry;
  registerGameScripts(registry);
  SceneFileSource source(assetDir(), registry);
  std::string error;
  if (!source.loadBuildList(error)) {
    err << "drift: " << error << "\n";
    return kExitBadData;
  }
  if (o.check) return checkAll(source, out, err);

  // A replay brings its own inputs, time steps, scene and driver.
  InputTimeline timeline;
  const std::string& inputFile = o.replay.empty() ? o.input : o.replay;
  if (!inputFile.empty() && !timeline.load(inputFile, registry, error)) {
    err << "drift: " << error << "\n";
    return kExitBadData;
  }
  std::string sceneArg = o.scene;
  bool autopilot = o.autopilot;
  if (!o.replay.empty()) {
    const TimelineEvent* start = timeline.start();
    if (!start || timeline.recordedFrames() == 0) {
      err << "drift: " << o.replay << ": not a recording (no start line or no steps)\n";
      return kExitBadData;
    }
    sceneArg = start->scene;
    autopilot = start->autopilot;
  }

  if (o.headless && !o.frames && !o.seconds && !autopilot && inputFile.empty()) {
    err << "drift: --headless needs --frames, --seconds, --autopilot or a timeline\n";
    return kExitBadCommandLine;
  }
  int sceneIndex = -1;
  bool sceneIsIndex = parseIndex(sceneArg, sceneIndex);
  if (sceneIsIndex && (sceneIndex < 0 || sceneIndex >= source.sceneCount())) {
    err << "drift: --scene " << sceneArg << ": the build list has scenes 0 to "
        << source.sceneCount() - 1 << "\n";
    return kExitBadCommandLine;
  }

  std::vector<CarParams> cars;
  if (!loadCarCatalog(assetDir(), cars, error)) {
    err << "drift: " << error << "\n";
    return kExitBadData;
  }

  FileStore storeFile(o.store.empty() ? FileStore::defaultPath() : o.store);
  PersistentStore store;
  FileStore::LoadResult loaded = storeFile.load(store);
  if (loaded.refused && !o.store.empty()) {
    err << "drift: --store: " << loaded.warning << "\n";
    return kExitBadCommandLine;
  }
  if (!loaded.warning.empty())
    err << "drift: " << loaded.warning << (loaded.refused ? "; playing without saving" : "")
        << "\n";

  // Services that outlive every scene come first, so they outlive the runtime too.
  LocalAdService ads;
  PhysicsWorld physics;
  Runtime rt(store);
  VehiclePackage vehicles(rt, physics, cars);
  vehicles.setAutopilot(autopilot);
  rt.setVehicles(&vehicles);
  rt.setPhysicsStage(&physics);
  if (!source.loadLibrary(rt.materials(), error)) {
    err << "drift: " << error << "\n";
    return kExitBadData;
  }
  rt.setAds(&ads);
  rt.setServiceStage(&ads);
  rt.setSceneSource(&source);
  if (!inputFile.empty()) rt.setInputStage(&timeline);
  std::unique_ptr<WindowSession> window;
  if (!o.headless) {
    window = std::make_unique<WindowSession>();
    bool noDisplay = false;
    if (!window->open(o, rt, ads, vehicles, inputFile.empty() ? nullptr : &timeline, error,
                      noDisplay)) {
      err << "drift: " << error << "\n";
      if (noDisplay) err << "drift: no display here; --headless runs without one\n";
      return noDisplay ? kExitBadCommandLine : kExitBadData;
    }
  }
  const double openedMs = msSinceStart();
  if (sceneIsIndex) {
    if (!rt.loadNow(sceneIndex, error)) {
      err << "drift: " << error << "\n";
      return kExitBadData;
    }
  } else {
    if (!source.buildFile(sceneArg, rt, error)) {
      err << "drift: " << error << "\n";
      return kExitBadData;
    }
    rt.commitStaged(source.buildIndexOf(sceneArg));
  }
  const double sceneMs = msSinceStart();

  std::FILE* record = nullptr;
  InputRecorder recorder;
  std::vector<const TimelineEvent*> actions;
  std::vector<TimelineEvent> frameEvents;
  if (!o.record.empty()) {
    record = std::fopen(o.record.c_str(), "w");
    if (!record) {
      err << "drift: --record " << o.record << ": cannot be written\n";
      return kExitBadCommandLine;
    }
    TimelineEvent start{};
    start.kind = TimelineEvent::Kind::Start;
    start.scene = sceneArg;
    start.autopilot = autopilot;
    std::fprintf(record, "%s\n", timelineLine(start).c_str());
  }

  // How long to run: the frames or seconds asked for; a replay's recorded frames; headless, a
  // timeline's last frame; with the autopilot, until two seconds after the run ends, or 200
  // seconds.
  long long frames = -1;
  if (o.frames)
    frames = *o.frames;
  else if (o.seconds)
    frames = static_cast<long long>(std::ceil(*o.seconds / o.dt - 1e-9));
  else if (!o.replay.empty())
    frames = timeline.recordedFrames();
  else if (o.headless && !o.input.empty() && !autopilot)
    frames = std::max(timeline.recordedFrames(),
                      timeline.events().empty() ? 0 : timeline.events().back().frame + 1);
  else if (!o.screenshot.empty())
    frames = static_cast<long long>(std::ceil(2.0 / o.dt));
  // A window runs until closed, unless a length or the autopilot's end says otherwise.
  const bool untilEnd = o.headless || autopilot;
  // Screenshots and replays take fixed steps, so that what they show is repeatable.
  const bool fixedSteps = o.headless || !o.screenshot.empty();
  RunEnd runEnd(rt);
  constexpr double kAutopilotLimit = 200, kAfterEnd = 2;

  bool saveReported = false;
  for (long long f = 0; frames < 0 || f < frames; ++f) {
    const float recorded = o.replay.empty() ? 0.0f : timeline.stepOf(f);
    float dt = recorded > 0 ? recorded : o.dt;
    if (beforeFrame) beforeFrame(f);
    if (window) dt = window->nextStep(rt, recorded > 0 || fixedSteps ? dt : 0.0f);
    rt.frame(dt);
    if (window) {
      window->finishFrame(rt);
      if (window->quitRequested()) break;
    }
    if (!timeline.error().empty()) {
      err << "drift: " << timeline.error() << "\n";
      if (record) std::fclose(record);
      return kExitBadData;
    }
    if (record) {
      // The player's actions came before the timeline's in the input step.
      actions.clear();
      if (window)
        for (const TimelineEvent& e : window->playerActions()) actions.push_back(&e);
      for (const TimelineEvent* e : timeline.appliedThisFrame()) actions.push_back(e);
      frameEvents.clear();
      recorder.frame(f, dt, rt.input(), actions, frameEvents);
      for (const TimelineEvent& e : frameEvents)
        std::fprintf(record, "%s\n", timelineLine(e).c_str());
    }
    std::string saveError;
    if (!storeFile.saveIfDirty(store, &saveError) && !saveReported) {
      err << "drift: " << saveError << "\n";
      saveReported = true;
    }
    if (frames < 0 && untilEnd) {
      if (runEnd.ended() && rt.clock().time() >= runEnd.endedAt() + kAfterEnd - 1e-9) break;
      if (rt.clock().time() >= kAutopilotLimit - 1e-9) break;
    }
  }
  if (record && std::fclose(record) != 0)
    err << "drift: --record " << o.record << ": write failed\n";
  if (window && !o.screenshot.empty() && !window->screenshot(o.screenshot, error)) {
    err << "drift: --screenshot " << o.screenshot << ": " << error << "\n";
    return kExitBadCommandLine;
  }
  if (window && std::getenv("DRIFT_TIMING")) {
    // Where start-up goes: each figure is milliseconds since the program started.
    const WindowSession::Timings t = window->timings();
    err << "drift: window and GL context " << t.window << ", renderer ready " << t.renderer
        << ", scene loaded " << sceneMs << " (from " << openedMs << ")\n";
    err << "drift: first frame shown " << t.firstFrame << " ms after start\n";
  }
  if (o.reportJson) out << buildReport(rt, &ads) << "\n";
  return kExitDone;
}

}  // namespace drift
