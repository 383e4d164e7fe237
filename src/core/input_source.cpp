/*
 * Stores the frame's axes, touches and held keys in fixed arrays, where the entries below each
 * count are live and those past it are ignored. Lookups scan for an exact name, and a write that
 * doesn't fit returns false and leaves the live entries as they were.
 */
#include "core/input_source.h"

#include <algorithm>

namespace drift {

bool InputSource::Name::equals(std::string_view s) const {
  return s.size() == size && std::equal(s.begin(), s.end(), text.begin());
}

bool InputSource::Name::assign(std::string_view s) {
  if (s.size() > text.size()) return false;
  std::copy(s.begin(), s.end(), text.begin());
  size = static_cast<std::uint8_t>(s.size());
  return true;
}

float InputSource::axis(std::string_view name) const {
  for (int i = 0; i < axisCount_; ++i)
    if (axes_[i].name.equals(name)) return axes_[i].value;
  return 0;
}

bool InputSource::setAxis(std::string_view name, float value) {
  for (int i = 0; i < axisCount_; ++i) {
    if (axes_[i].name.equals(name)) {
      axes_[i].value = value;
      return true;
    }
  }
  // The name goes into the free slot before the count grows, so a name over 24 characters is
  // refused and the slot stays unused.
  if (axisCount_ == kMaxAxes || !axes_[axisCount_].name.assign(name)) return false;
  axes_[axisCount_++].value = value;
  return true;
}

TouchSample InputSource::touch(int index) const {
  if (index < 0 || index >= touchCount_) return {};
  return touches_[index];
}

bool InputSource::addTouch(const TouchSample& t) {
  if (touchCount_ == kMaxTouches) return false;
  touches_[touchCount_++] = t;
  return true;
}

bool InputSource::key(std::string_view name) const {
  for (int i = 0; i < keyCount_; ++i)
    if (keys_[i].equals(name)) return true;
  return false;
}

bool InputSource::setKey(std::string_view name, bool down) {
  for (int i = 0; i < keyCount_; ++i) {
    if (keys_[i].equals(name)) {
      // The last key fills the gap, so a release can change the order keyName(i) reports.
      if (!down) keys_[i] = keys_[--keyCount_];
      return true;
    }
  }
  if (!down) return true;
  if (keyCount_ == kMaxKeys || !keys_[keyCount_].assign(name)) return false;
  ++keyCount_;
  return true;
}

}  // namespace drift
