#pragma once
// Skid marks and tire smoke, in fixed pools made once: the wheels of up to kMaxCars cars lay
// their skid segments into one shared ring (the oldest overwritten first, so one sliding car
// keeps long marks and several share the room), and smoke puffs come from one particle pool.
// Nothing here allocates after init.
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <string>

#include "core/math.h"
#include "platform/render/gl_util.h"
#include "platform/render/view.h"

namespace drift::gfx {

class TireEffects {
 public:
  static constexpr int kMaxCars = 8;
  static constexpr int kTrails = kMaxCars * 4;
  static constexpr int kSegments = 6144;  // skid segments of all wheels: 1.8 km of marks
  static constexpr int kMaxParticles = 768;
  static constexpr float kSkidWidth = 0.24f;  // m, about a tire's tread
  // The ring is culled in blocks of this many slots, each with the box round its segments.
  static constexpr int kBlock = 64;
  static constexpr int kBlocks = kSegments / kBlock;
  static_assert(kSegments % kBlock == 0);

  struct Sample {
    bool contact = false;
    Vec3 point, normal{0, 1, 0};
    float combinedSlip = 0;  // above 1: past the tire's peak
    float slidingSpeed = 0;  // m/s of the patch over the ground
  };

  bool init(std::string& error);
  void release();
  // A new scene: every mark and puff goes.
  void clear();

  // One wheel's state this frame; `trail` is car slot × 4 + wheel.
  void wheel(int trail, const Sample& s, float dt);
  // Ages and moves the smoke and uploads its quads (turned to each camera as they are drawn).
  void update(float dt);

  // Draws with the effect program bound and its view uniforms set. With nothing to draw each
  // still draws one invisible quad, so the driver builds these pipelines with the first frame
  // rather than at the first slide (a software renderer compiles, and allocates, right then).
  // Skid marks are drawn only where `v` may see them and where a mark is at least half a
  // pixel wide: the ring's blocks whose boxes pass, as runs of slots.
  void drawSkids(GLint softLocation, const View& v);
  void drawSmoke(GLint softLocation) const;
  struct Run {
    int first = 0, count = 0;
  };
  using Runs = std::array<Run, kBlocks>;
  // Fills `runs` with the runs of slots worth drawing in `v`; returns how many.
  int skidRuns(const View& v, Runs& runs) const;

  int segmentCount() const { return segments_; }
  int liveParticles() const { return live_; }

  // Sliding enough to leave rubber on the road.
  static bool slides(const Sample& s) {
    return s.contact && s.combinedSlip > 1.0f && s.slidingSpeed > 1.5f;
  }

 private:
  struct Trail {
    bool drawing = false;
    Vec3 last, lastRight;
    float emit = 0;  // smoke puffs owed
  };
  struct Particle {
    Vec3 pos, vel;
    float age = 0, life = 0, size0 = 0, size1 = 0, alpha = 0;
  };
  static constexpr int kSkidQuads = kSegments + 1;  // the last: the invisible primer
  static constexpr int kSmokeQuads = kMaxParticles + 1;
  void addSegment(Vec3 from, Vec3 fromRight, Vec3 to, Vec3 toRight, Vec3 lift, float alpha);
  void spawn(Vec3 at, float strength);
  float random();

  GLuint skidVao_ = 0, skidVbo_ = 0, smokeVao_ = 0, smokeVbo_ = 0, ibo_ = 0;
  std::array<Trail, kTrails> trails_{};
  std::array<Particle, kMaxParticles> particles_{};
  std::array<EffectVertex, kSmokeQuads * 4> smokeVertices_{};
  int live_ = 0, smokeQuads_ = 0, cursor_ = 0;
  int head_ = 0, segments_ = 0;  // the skid ring's next slot, and how many slots hold a segment
  std::array<Box, kBlocks> blocks_{};
  // Of the block being written: round its new segments, and round the old ones it still holds.
  Box fresh_, stale_;
  Runs runs_{};
  std::uint32_t seed_ = 12345;
};

}  // namespace drift::gfx
