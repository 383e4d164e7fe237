#pragma once
// A run in a window: the SDL window with its GL ES context, the renderer, the platform's input
// (ahead of a timeline, when one is given) and audio. The app's frame loop asks it for each
// frame's step and hands it each finished frame.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "core/frame_stage.h"

namespace drift {

class CarModelShelf;
class InputTimeline;
class LocalAdService;
class Runtime;
class VehiclePackage;
struct TimelineEvent;

// Milliseconds since the program started (its static data was set up).
double msSinceStart();

class WindowSession {
 public:
  WindowSession();
  ~WindowSession();

  // False with `error` set when there is no display, no GL ES 3.0 context or the renderer's
  // assets are missing; `noDisplay` tells the first apart. A replay's timeline alone drives the
  // run; an --input timeline plays beside the player.
  // `models`: the line-up's car models, which must outlive the window; each is read as a scene
  // first shows its car, before it is drawn.
  bool open(const Options& options, Runtime& rt, LocalAdService& ads, VehiclePackage& vehicles,
            CarModelShelf& models, InputTimeline* timeline, std::string& error, bool& noDisplay);

  // While the window lacks focus (and the run follows real time): follows the window's events
  // with the sound paused and says true, and the caller runs no frame, so the game clock does
  // not move. Never waits itself; rest() does, between such calls.
  bool waitForFocus(Runtime& rt, bool fixed);
  // Sleeps for `seconds` (a little, while unfocused).
  void rest(float seconds);
  // How many game frames of `step` seconds this displayed frame runs: one with `fixed` (a
  // screenshot or a replay: a frame a display), otherwise as many as the real time since the
  // last displayed frame asks, with what is left over kept for the next; after a stall of more
  // than 0.1 s the game skips the rest rather than racing to catch up. 0 when none is due yet.
  int dueFrames(float step, bool fixed);
  // After the displayed frame's game frames (none, one or several): draws the frame, blending
  // the cars and the camera part way to the next game frame by the real time counted toward
  // it (at the last game frame with `fixed`), shows it and follows the window keys.
  void finishFrame(Runtime& rt);
  bool quitRequested() const;
  // Why a car model the scene shows could not be read; empty while all could. Nothing is drawn
  // once one could not.
  const std::string& modelError() const;
  // With --record: what the player did at this frame's input step that acts once (button
  // presses, the ad's close box, the back key), as timeline events.
  const std::vector<TimelineEvent>& playerActions() const;

  bool screenshot(const std::string& png, std::string& error) const;
  // Milliseconds from the program's start to: the window with its GL context made, the renderer
  // ready, the first frame shown (-1 while not yet).
  struct Timings {
    double window = -1, renderer = -1, firstFrame = -1;
  };
  Timings timings() const;

 private:
  friend struct GameFrameStage;  // draws the game frame when the scene's cars are read
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace drift
