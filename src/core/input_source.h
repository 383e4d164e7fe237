#pragma once
// This frame's input: named axes, touches and keys. The platform (or a timeline) fills it at the
// input step; scripts only read it. Fixed capacity, so a frame never allocates.
#include <array>
#include <cstdint>
#include <string_view>

#include "core/math.h"

namespace drift {

enum class TouchPhase : std::int32_t {
  Began = 0,
  Moved = 1,
  Stationary = 2,
  Ended = 3,
  Cancelled = 4
};

// Positions and deltas in pixels, origin at the bottom-left corner, y up.
struct TouchSample {
  std::int32_t fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  Vec2 position;
  Vec2 deltaPosition;
};

// The player's driving controls, from keys, pad, touch, a timeline or the autopilot.
struct DriveControls {
  float throttle = 0;   // 0 to 1
  float brake = 0;      // 0 to 1
  float steer = 0;      // -1 (left) to 1 (right)
  float handbrake = 0;  // 0 to 1
  float reset = 0;      // 1 while RESET is held: its press puts the car back on the road
};

class InputSource {
 public:
  DriveControls drive;
  // False while the window lacks the focus (set by the platform at the input step), so a run
  // can pause itself and show why.
  bool windowFocused = true;

  static constexpr int kMaxTouches = 10;
  static constexpr int kMaxAxes = 16;
  static constexpr int kMaxKeys = 32;

  float axis(std::string_view name) const;
  // False when the table is full or the name is too long.
  bool setAxis(std::string_view name, float value);

  int touchCount() const { return touchCount_; }
  TouchSample touch(int index) const;
  void clearTouches() { touchCount_ = 0; }
  bool addTouch(const TouchSample& t);

  bool key(std::string_view name) const;
  bool setKey(std::string_view name, bool down);

  // The set axes and the held keys, for a recording of the run.
  int axisCount() const { return axisCount_; }
  std::string_view axisName(int i) const { return axes_[i].name.view(); }
  float axisValue(int i) const { return axes_[i].value; }
  int keyCount() const { return keyCount_; }
  std::string_view keyName(int i) const { return keys_[i].view(); }

 private:
  struct Name {
    std::array<char, 24> text{};
    std::uint8_t size = 0;
    bool equals(std::string_view s) const;
    bool assign(std::string_view s);
    std::string_view view() const { return {text.data(), size}; }
  };
  struct Axis {
    Name name;
    float value = 0;
  };
  std::array<Axis, kMaxAxes> axes_{};
  int axisCount_ = 0;
  std::array<TouchSample, kMaxTouches> touches_{};
  int touchCount_ = 0;
  std::array<Name, kMaxKeys> keys_{};
  int keyCount_ = 0;
};

}  // namespace drift
