#pragma once
#include <string>

#include "core/component.h"

namespace drift {

// Plays a clip from its object. The audio platform watches `plays()`; headless it only counts.
class AudioSource final : public Component {
 public:
  static constexpr const char* kKind = "AudioSource";
  const char* kind() const override { return kKind; }

  std::string clip;  // a sound file under assets/
  float volume = 1;

  void play() { ++plays_; }
  long long plays() const { return plays_; }

 private:
  long long plays_ = 0;
};

}  // namespace drift
