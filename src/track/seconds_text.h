#pragma once
// The two ways the track scripts turn a float of seconds into a number for a label. Both work
// without the heap: they run in every frame.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace drift {

// The lap timer's seconds: rounded to seven significant digits, then to a whole number, a half
// going away from zero both times ("59" for 58.5, "3" for 2.4999998). No decimals, no leading
// zero, "-" only when the whole number is not zero. Worked on the float's exact decimal value, so
// float arithmetic cannot tip a half either way.
class SecondsText {
 public:
  // The largest float has 39 whole digits; a sign and room to spare.
  static constexpr std::size_t kCapacity = 48;

  explicit SecondsText(float seconds);
  std::string_view view() const { return {text_, size_}; }

 private:
  char text_[kCapacity];
  std::size_t size_ = 0;
};

// The countdown's whole seconds: the nearest integer, a half going to the even neighbour
// (178.5 gives 178, -0.5 gives 0). Saturates at the int32 range; NaN gives 0.
std::int32_t wholeSecondsHalfEven(float seconds);

}  // namespace drift
