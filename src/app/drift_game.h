#pragma once
// One run of drift as an object that a loop drives: start() reads the data and loads the first
// scene, each step() shows one frame (input, clock, frame, render and present), finish() writes
// the recording's end, the screenshot and the report. Nothing in it waits: the native loop, the
// headless runner, a test or a browser's frame callback calls step() until it says the run is
// over, and may rest while paused() says the window has lost focus.
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/car_telemetry.h"
#include "app/command_line.h"
#include "app/input_recorder.h"
#include "app/run_end.h"
#include "core/persistent_store.h"
#include "core/script_registry.h"
#include "platform/scenefile/input_timeline.h"
#include "platform/scenefile/scene_file_source.h"
#include "platform/store/file_store.h"
#include "vehicle/car_params.h"

namespace drift {

class Runtime;
class WindowSession;

class Game {
 public:
  // `out` and `err` must outlive the game.
  Game(const Options& options, std::ostream& out, std::ostream& err);
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // False when there is nothing to step: --help, --version and --check are done, or the data
  // or the command line was bad. finish() then gives the exit status.
  bool start();
  // One displayed frame; false once the run is over (its length reached, the autopilot's run
  // ended, the window closed, or bad timeline data). While the window lacks focus a step runs
  // no frame and only follows the window.
  bool step();
  // The window has lost focus: game frames go on at a resting pace, and the caller may rest()
  // before the next step.
  bool paused() const { return waiting_; }
  // Closes the recording, takes the screenshot and prints the report; the exit status.
  int finish();

  // Called with each frame's number just before that frame runs: tests put a player's window
  // events in the queue there.
  void setBeforeFrame(std::function<void(long long frame)> beforeFrame) {
    beforeFrame_ = std::move(beforeFrame);
  }
  // Sleeps a little between the steps of a paused window, or until its next game frame is due
  // (never in a browser, whose frame callback does the waiting).
  void rest();
  // Where --driver stdio reads its controls (standard input until set); it must outlive the game.
  void setDriverInput(std::istream& in) { in_ = &in; }

  // The runtime once started (tests read the scene through it).
  Runtime* runtime();
  // The --report json text of the run so far; empty before the first scene. A page asks for it
  // at any moment.
  std::string reportText();
  long long framesRun() const { return frame_; }

 private:
  struct World;
  bool fail(int status);
  bool load();
  // One game frame; false once the run is over.
  bool runFrame();
  // A car model the window's scene shows could not be read: said, and the run stops as on bad
  // data (true then).
  bool modelMissing();
  // --driver stdio: the state out, the frame's controls in; false at the end of the input or on
  // a bad line.
  bool exchange(const std::string& state);
  void writeRecordedFrame(long long frame, float dt);

  Options o_;
  std::ostream& out_;
  std::ostream& err_;
  std::function<void(long long)> beforeFrame_;
  int status_ = 0;
  bool started_ = false, over_ = false, finished_ = false, waiting_ = false;

  ScriptRegistry registry_;
  std::unique_ptr<SceneFileSource> source_;
  InputTimeline timeline_;
  std::string inputFile_, sceneArg_;
  bool autopilot_ = false;
  std::vector<CarParams> cars_;
  std::unique_ptr<FileStore> storeFile_;
  PersistentStore store_;
  // Services that outlive every scene come first, so they outlive the runtime too.
  std::unique_ptr<World> world_;
  std::unique_ptr<WindowSession> window_;
  std::unique_ptr<RunEnd> runEnd_;
  double openedMs_ = 0, sceneMs_ = 0;

  std::FILE* record_ = nullptr;
  InputRecorder recorder_;
  std::vector<const TimelineEvent*> actions_;
  std::vector<TimelineEvent> frameEvents_;

  // The driver interface: its controls applied after the input stage, and its input stream.
  struct DriverStage final : FrameStage {
    FrameStage* inner = nullptr;
    DriveControls controls;
    void run(Runtime& rt) override;
  };
  DriverStage driverStage_;
  bool driving_ = false;
  std::istream* in_;
  std::string controlsLine_;
  long long controlsLineNo_ = 0;
  CarTelemetry telemetry_;
  std::FILE* telemetryFile_ = nullptr;

  long long frames_ = -1;  // -1: until the run ends or the window closes
  long long frame_ = 0;
  long long prepared_ = -1;  // the last frame that beforeFrame was called for
  bool untilEnd_ = false, fixedSteps_ = false, saveReported_ = false;
};

}  // namespace drift
