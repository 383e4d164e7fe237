/*
 * Opens an SDL audio device, loads WAV clips into memory and, once a frame, turns play counters
 * and the player car's state into mixer voices. Two threads meet in the mixer: SDL's audio thread
 * pulls samples through fill(), while update() changes voices under the device lock. Clips are
 * cached by path until release(), because voices keep pointers into that cache. update() does
 * nothing until open() has succeeded.
 */
#include "platform/audio/platform_audio.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/audio_source.h"
#include "core/runtime.h"
#include "core/vehicle_system.h"

namespace drift {
namespace {

// Engine: quiet at idle, louder toward the fuel cut.
constexpr float kEngineIdleVolume = 0.25f;
constexpr float kEngineRevVolume = 0.2f;
// Squeal: rises as the rear tires pass their peak and slide faster over the ground.
constexpr float kSquealVolume = 0.5f;
constexpr float kSquealFromSlip = 0.8f, kSquealSlipRange = 0.4f;    // combined slip
constexpr float kSquealFromSpeed = 1.0f, kSquealSpeedRange = 4.0f;  // m/s of sliding
constexpr float kSquealPitchSpeed = 15.0f;                          // m/s for the top pitch

const CarSnapshot* playerCar(const VehicleSystem* vehicles) {
  if (!vehicles) return nullptr;
  // The package's rule: the last car registered as the player's, while its object exists.
  const CarSnapshot* player = nullptr;
  for (const CarSnapshot* c : vehicles->carSnapshots())
    if (c->player) player = c;
  // If the last player car is gone or inactive the result is null; an earlier player car is not
  // used instead.
  if (!player || !player->object.present() || !player->object.activeInHierarchy()) return nullptr;
  return player;
}

}  // namespace

PlatformAudio::~PlatformAudio() { close(); }

bool PlatformAudio::open(const std::string& assetDir, std::string& error) {
  close();
  assets_ = assetDir;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("no audio: ") + SDL_GetError();
    return false;
  }
  // Set before the steps that can still fail, so that a later close() balances the SDL init even
  // after a failed open.
  audioInit_ = true;
  engine_ = clip(nullptr, "sounds/engine.wav", &error);
  // Skipped when the engine clip failed, so `error` keeps the first problem.
  squeal_ = engine_ ? clip(nullptr, "sounds/squeal.wav", &error) : nullptr;
  if (!engine_ || !squeal_) {
    release();
    return false;
  }

  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;  // about 23 ms
  want.callback = &PlatformAudio::fill;
  want.userdata = this;
  // Only rate and channel count may differ from the request; the format stays 32-bit float, which
  // fill() relies on for its cast.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device_ == 0) {
    error = std::string("no audio device: ") + SDL_GetError();
    release();
    return false;
  }
  // SDL opens the device paused, so the mixer learns the real rate and channels before the first
  // callback.
  mixer_.setOutput(have.freq, have.channels);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void PlatformAudio::close() {
  release();
  if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioInit_ = false;
}

// The order matters: the device closes first so the callback no longer reads voices, then the
// voices stop, and only then are the clips they point to freed. Resetting the scene serial makes
// the next update() preload clips again.
void PlatformAudio::release() {
  if (device_) SDL_CloseAudioDevice(device_);  // the callback has stopped when this returns
  device_ = 0;
  mixer_.stopAll();
  clips_.clear();
  engine_ = squeal_ = nullptr;
  trackedCount_ = 0;
  sceneSerial_ = ~std::uint64_t{0};
}

void PlatformAudio::setPaused(bool paused) {
  if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void PlatformAudio::fill(void* self, Uint8* stream, int len) {
  Mixer& m = static_cast<PlatformAudio*>(self)->mixer_;
  const int frameBytes = static_cast<int>(sizeof(float)) * m.channels();
  // `len` is in bytes: 8192 bytes of stereo floats, 8 bytes a frame, make 1024 frames.
  m.mix(reinterpret_cast<float*>(stream), len / frameBytes);
}

const AudioClip* PlatformAudio::loadedClip(const std::string& path) const {
  auto it = clips_.find(path);
  return it != clips_.end() && !it->second.samples.empty() ? &it->second : nullptr;
}

const AudioClip* PlatformAudio::clip(Runtime* rt, const std::string& path, std::string* error) {
  auto it = clips_.find(path);
  if (it != clips_.end()) return it->second.samples.empty() ? nullptr : &it->second;
  // Map entries do not move when others are added, so pointers handed out earlier stay valid until
  // release().
  AudioClip& c = clips_[path];  // stays empty if the load fails

  const std::string file = assets_ + "/" + path;
  SDL_AudioSpec wav{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  std::string problem;
  if (!SDL_LoadWAV(file.c_str(), &wav, &data, &length)) {
    problem = SDL_GetError();
  } else {
    // Mono floats at the clip's own rate; the mixer resamples as it plays.
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_F32SYS, 1, wav.freq) <
        0) {
      problem = SDL_GetError();
    } else {
      // SDL converts in place, so the buffer needs room for the largest intermediate size,
      // `len_mult` times the input.
      std::vector<Uint8> work(static_cast<std::size_t>(length) *
                              static_cast<std::size_t>(cvt.len_mult));
      std::memcpy(work.data(), data, length);
      cvt.buf = work.data();
      cvt.len = static_cast<int>(length);
      if (SDL_ConvertAudio(&cvt) != 0) {
        problem = SDL_GetError();
      } else {
        c.rate = wav.freq;
        // `len_cvt` is the converted size in bytes: 4000 bytes give 1000 samples.
        c.samples.resize(static_cast<std::size_t>(cvt.len_cvt) / sizeof(float));
        std::memcpy(c.samples.data(), work.data(), c.samples.size() * sizeof(float));
        if (c.samples.empty()) problem = "no samples";
      }
    }
    SDL_FreeWAV(data);
  }
  if (problem.empty()) return &c;
  const std::string message = "sound " + path + ": " + problem;
  if (error) *error = message;
  if (rt) rt->diagnostics().report(message);
  return nullptr;
}

void PlatformAudio::update(Runtime& rt, const VehicleSystem* vehicles) {
  if (!device_) return;
  SceneGraph& g = rt.graph();

  // A new scene: load its clips now rather than at the first pickup.
  if (rt.sceneSerial() != sceneSerial_) {
    sceneSerial_ = rt.sceneSerial();
    for (std::uint32_t i : g.order())
      if (const AudioSource* s = g.handle(i).get<AudioSource>())
        if (!s->clip.empty()) clip(&rt, s->clip, nullptr);
  }

  // Forget sources whose objects have left.
  for (int i = 0; i < trackedCount_;) {
    if (tracked_[i].object.present()) {
      ++i;
    } else {
      // The last entry fills the gap and `i` stays put, so the moved entry is checked too.
      tracked_[i] = tracked_[--trackedCount_];
      tracked_[trackedCount_] = {};
    }
  }

  for (std::uint32_t i : g.order()) {
    SceneObject o = g.handle(i);
    const AudioSource* s = o.get<AudioSource>();
    if (!s) continue;
    Tracked* t = nullptr;
    for (int k = 0; k < trackedCount_ && !t; ++k)
      if (tracked_[k].object == o) t = &tracked_[k];
    if (!t) {
      if (trackedCount_ == kMaxSources) continue;
      // A new source starts at 0 plays, so one that already played in its first frame is still
      // heard.
      t = &tracked_[trackedCount_++];
      *t = {o, 0};
    }
    // Several plays in one frame sound once; a hidden object's plays stay silent.
    const bool rose = s->plays() > t->plays;
    // Stored before the checks below, so plays made while hidden are not heard once the object is
    // shown.
    t->plays = s->plays();
    if (!rose || !o.activeInHierarchy() || s->clip.empty()) continue;
    // Any file loading happens before the lock is taken, so it does not hold up the audio thread.
    if (const AudioClip* c = clip(&rt, s->clip, nullptr)) {
      SDL_LockAudioDevice(device_);
      const bool playing = mixer_.play(*c, s->volume);
      SDL_UnlockAudioDevice(device_);
      if (playing) ++started_;
    }
  }

  // Without a player car the volumes stay 0 and both loops glide to silence.
  enginePitch_ = engineVolume_ = squealVolume_ = 0;
  float squealPitch = 1;
  if (const CarSnapshot* car = playerCar(vehicles)) {
    const float rpm = car->rpm;
    enginePitch_ = rpm / kEngineClipRpm;
    // 0.25 at idle, 0.35 halfway to the fuel cut and 0.45 at it. The floor of 1 rpm avoids a
    // division by zero when the two limits are equal.
    engineVolume_ = kEngineIdleVolume +
                    kEngineRevVolume * clamp01((rpm - car->idleRpm) /
                                               std::fmax(car->fuelCutRpm - car->idleRpm, 1.0f));
    float slip = 0, sliding = 0;
    for (int w : {CarSnapshot::kRearLeft, CarSnapshot::kRearRight}) {
      const WheelSnapshot& ws = car->wheels[static_cast<std::size_t>(w)];
      if (!ws.contact) continue;
      slip = std::fmax(slip, ws.combinedSlip);
      sliding = std::fmax(sliding, ws.slidingSpeed);
    }
    // Both factors must be above zero to be heard: slip 1.0 and sliding at 3 m/s give 0.5 * 0.5 *
    // 0.5 = 0.125.
    squealVolume_ = kSquealVolume * clamp01((slip - kSquealFromSlip) / kSquealSlipRange) *
                    clamp01((sliding - kSquealFromSpeed) / kSquealSpeedRange);
    squealPitch = 0.9f + 0.2f * clamp01(sliding / kSquealPitchSpeed);
  }
  // One lock covers both loops, so no buffer is mixed with only one of them updated.
  SDL_LockAudioDevice(device_);
  mixer_.setLoop(Mixer::kEngine, engine_, enginePitch_ > 0 ? enginePitch_ : 1, engineVolume_);
  mixer_.setLoop(Mixer::kSqueal, squeal_, squealPitch, squealVolume_);
  SDL_UnlockAudioDevice(device_);
}

void SoundAfterRender::run(Runtime& rt) {
  if (render_)
    render_->run(rt);
  else
    rt.runGuiPass();
  // Runs after either branch, so plays counted during drawing or the GUI pass are picked up in
  // this frame.
  audio_.update(rt, vehicles_);
}

}  // namespace drift
