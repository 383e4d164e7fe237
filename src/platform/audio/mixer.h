#pragma once
// A tiny software mixer: one-shot voices and two loops (engine, tire squeal), mixed into
// interleaved float samples. It never allocates: the audio thread calls mix() with the device
// locked, the frame loop changes voices under the same lock.
#include <array>
#include <vector>

namespace drift {

// A sound in memory: mono floats at its own rate.
struct AudioClip {
  std::vector<float> samples;
  int rate = 22050;
};

class Mixer {
 public:
  static constexpr int kVoices = 16;
  enum Loop { kEngine = 0, kSqueal = 1, kLoops = 2 };

  void setOutput(int rate, int channels);
  int rate() const { return rate_; }
  int channels() const { return channels_; }

  // Starts a one-shot; false when the clip is empty or every voice is busy.
  bool play(const AudioClip& clip, float volume);
  // A loop's clip, pitch (1: the clip's own) and volume. The volume glides there over a few
  // milliseconds, so a changing slide does not click.
  void setLoop(Loop loop, const AudioClip* clip, float pitch, float volume);
  void stopAll();

  // Adds every voice into `frames` frames of `channels()` interleaved samples (cleared first).
  void mix(float* out, int frames);

  int activeVoices() const;

 private:
  struct Voice {
    const AudioClip* clip = nullptr;
    double position = 0;  // in clip samples
    float pitch = 1;
    float volume = 0;  // target
    float gain = 0;    // now
    bool active = false;
  };
  void mixVoice(Voice& v, bool loop, float* out, int frames);

  std::array<Voice, kVoices> voices_{};
  std::array<Voice, kLoops> loops_{};
  int rate_ = 44100;
  int channels_ = 2;
  float glide_ = 0.002f;  // share of the gap to the target volume closed per sample
};

}  // namespace drift
