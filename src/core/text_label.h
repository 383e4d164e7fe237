#pragma once
// An on-screen text element. Shown and hidden through its object's active flag.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/component.h"

namespace drift {

class TextLabel final : public Component {
 public:
  static constexpr const char* kKind = "TextLabel";
  const char* kind() const override { return kKind; }

  TextLabel() { text_.reserve(64); }  // room for every label text without a frame's allocation

  const std::string& text() const { return text_; }
  void setText(std::string_view s) { text_.assign(s.data(), s.size()); }

  // Layout the renderer reads; the scripts never touch it. The text is drawn in its object's
  // UIRect, in reference pixels like the rectangle.
  enum class Align { Left, Center, Right };
  float fontSize = 24;
  Align align = Align::Center;
  float r = 1, g = 1, b = 1, a = 1;

 private:
  std::string text_;
};

// Appends the plain decimal form of v ("-" for negatives) to a fixed buffer; returns the end.
inline char* appendInt(char* out, char* end, long long v) { return std::to_chars(out, end, v).ptr; }

// Builds "prefix" + v on the stack and returns a view valid until the next call.
class TextBuffer {
 public:
  TextBuffer& add(std::string_view s) {
    for (char c : s)
      if (size_ < sizeof(buf_)) buf_[size_++] = c;
    return *this;
  }
  TextBuffer& add(long long v) {
    char* end = appendInt(buf_ + size_, buf_ + sizeof(buf_), v);
    size_ = static_cast<std::size_t>(end - buf_);
    return *this;
  }
  std::string_view view() const { return {buf_, size_}; }

 private:
  char buf_[128];
  std::size_t size_ = 0;
};

}  // namespace drift
