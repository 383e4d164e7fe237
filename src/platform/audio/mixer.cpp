/*
 * Mixes short sounds and two looping ones into one interleaved output buffer. Starting a sound or
 * setting a loop only fills a voice slot; mix() later reads each active slot's clip at a
 * fractional step, sums it in and limits the total. Slots point at clips without owning them, so a
 * clip must outlive its playback.
 */
#include "platform/audio/mixer.h"

#include <cmath>
#include <cstddef>

namespace drift {

void Mixer::setOutput(int rate, int channels) {
  rate_ = rate > 0 ? rate : 44100;
  channels_ = channels > 0 ? channels : 1;
  // About 10 ms to close two thirds of a volume change.
  glide_ = static_cast<float>(1.0 - std::exp(-1.0 / (0.01 * rate_)));
}

bool Mixer::play(const AudioClip& clip, float volume) {
  if (clip.samples.empty()) return false;
  for (Voice& v : voices_) {
    if (v.active) continue;
    // Gain starts at the target because only loops glide.
    v = {&clip, 0.0, 1.0f, volume, volume, true};
    return true;
  }
  return false;
}

void Mixer::setLoop(Loop loop, const AudioClip* clip, float pitch, float volume) {
  Voice& v = loops_[loop];
  // The same clip again keeps its position and gain, so calling this each frame continues the
  // loop; a new clip starts silent and fades in.
  if (v.clip != clip) {
    v.clip = clip;
    v.position = 0;
    v.gain = 0;
  }
  v.active = clip && !clip->samples.empty();
  v.pitch = pitch;
  v.volume = volume;
}

void Mixer::stopAll() {
  for (Voice& v : voices_) v.active = false;
  for (Voice& v : loops_) v = {};
}

int Mixer::activeVoices() const {
  int n = 0;
  for (const Voice& v : voices_) n += v.active ? 1 : 0;
  return n;
}

void Mixer::mixVoice(Voice& v, bool loop, float* out, int frames) {
  const std::vector<float>& s = v.clip->samples;
  const std::size_t n = s.size();
  // Clip samples per output frame: a 22050 Hz clip at pitch 1 into 44100 Hz output steps by 0.5.
  const double step = static_cast<double>(v.clip->rate) * v.pitch / rate_;
  const double length = static_cast<double>(n);
  for (int f = 0; f < frames; ++f) {
    if (v.position >= length) {
      if (!loop) {
        v.active = false;
        return;
      }
      // Keeping the fraction past the end holds the loop's timing: 100.5 in a 100-sample clip
      // becomes 0.5.
      v.position = std::fmod(v.position, length);
    }
    const std::size_t i = static_cast<std::size_t>(v.position);
    const float frac = static_cast<float>(v.position - static_cast<double>(i));
    // The sample after the last is the first again for a loop, silence for a one-shot.
    const float next = i + 1 < n ? s[i + 1] : (loop ? s[0] : 0.0f);
    const float value = s[i] + (next - s[i]) * frac;
    if (loop) v.gain += (v.volume - v.gain) * glide_;
    const float sample = value * v.gain;
    for (int c = 0; c < channels_; ++c) out[f * channels_ + c] += sample;
    v.position += step;
  }
}

void Mixer::mix(float* out, int frames) {
  const int total = frames * channels_;
  for (int i = 0; i < total; ++i) out[i] = 0;
  for (Voice& v : voices_)
    if (v.active) mixVoice(v, false, out, frames);
  for (Voice& v : loops_)
    if (v.active) mixVoice(v, true, out, frames);
  for (int i = 0; i < total; ++i) {
    if (out[i] > 1) out[i] = 1;
    if (out[i] < -1) out[i] = -1;
  }
}

}  // namespace drift
