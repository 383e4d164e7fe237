#pragma once
// The game's sound: an SDL audio device fed by the mixer. Once per frame update() starts the
// clip of every shown AudioSource whose play counter rose, and sets the engine loop's pitch from
// the player car's rpm and the tire squeal's volume from its rear wheels' slide.
//
// Call update() in the render step, after the scene is drawn and before the frame ends: a star
// plays its sound and destroys itself in the same frame, and at the end of the frame its
// source is gone. SoundAfterRender below is that render step.
//
// Headless runs never open it. Without a device (none, or it failed to open) update() does
// nothing and the game runs silent.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "core/frame_stage.h"
#include "core/scene_object.h"
#include "platform/audio/mixer.h"

namespace drift {

class Runtime;
class VehicleSystem;

class PlatformAudio {
 public:
  // engine.wav fires at 105 Hz: a four-cylinder engine at 3150 rpm.
  static constexpr float kEngineClipRpm = 3150;
  static constexpr int kMaxSources = 256;

  PlatformAudio() = default;
  ~PlatformAudio();
  PlatformAudio(const PlatformAudio&) = delete;
  PlatformAudio& operator=(const PlatformAudio&) = delete;

  // Opens the default device and loads the loops from sounds/ under `assetDir`. False with
  // `error` set when there is no device or a loop is missing; the caller reports it once.
  bool open(const std::string& assetDir, std::string& error);
  void close();
  bool isOpen() const { return device_ != 0; }
  void setPaused(bool paused);

  // `vehicles` may be null: no engine and no squeal.
  void update(Runtime& rt, const VehicleSystem* vehicles);

  // What the last update() set, for tests and the overlay.
  long long soundsStarted() const { return started_; }
  float enginePitch() const { return enginePitch_; }
  float engineVolume() const { return engineVolume_; }
  float squealVolume() const { return squealVolume_; }
  int sampleRate() const { return mixer_.rate(); }
  int channels() const { return mixer_.channels(); }
  // A clip by its path under the asset folder, once loaded; null before or when it failed.
  const AudioClip* loadedClip(const std::string& path) const;

 private:
  struct Tracked {
    SceneObject object;
    long long plays = 0;
  };
  // Loads once; a failed load is remembered (and reported once) so it is not tried again.
  const AudioClip* clip(Runtime* rt, const std::string& path, std::string* error);
  // Closes the device and drops the clips, but leaves SDL's audio up: a failed open does not
  // quit it at once, as with ALSA that waits about 100 ms for its device watch to stop.
  void release();
  static void fill(void* self, Uint8* stream, int len);

  SDL_AudioDeviceID device_ = 0;
  bool audioInit_ = false;
  std::string assets_;
  std::map<std::string, AudioClip, std::less<>> clips_;
  Mixer mixer_;
  const AudioClip* engine_ = nullptr;
  const AudioClip* squeal_ = nullptr;

  std::array<Tracked, kMaxSources> tracked_{};
  int trackedCount_ = 0;
  std::uint64_t sceneSerial_ = ~std::uint64_t{0};

  long long started_ = 0;
  float enginePitch_ = 0, engineVolume_ = 0, squealVolume_ = 0;
};

// The render step followed by the frame's sounds, so that they play before the frame's
// destroyed objects leave. Without a renderer it runs the GUI pass, as the runtime would.
class SoundAfterRender final : public FrameStage {
 public:
  SoundAfterRender(PlatformAudio& audio, FrameStage* render, const VehicleSystem* vehicles)
      : audio_(audio), render_(render), vehicles_(vehicles) {}
  void run(Runtime& rt) override;

 private:
  PlatformAudio& audio_;
  FrameStage* render_;
  const VehicleSystem* vehicles_;
};

}  // namespace drift
