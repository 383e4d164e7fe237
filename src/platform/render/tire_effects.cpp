/*
 * Keeps the tires' skid marks and smoke and draws both as quads through one shared index buffer.
 * wheel() takes a wheel's contact sample: while it slides, segments go into a ring of skid quads,
 * uploaded at once, and puffs go into a fixed pool. update() ages the puffs and uploads their
 * quads, so a new puff is drawn only after the next update(). The ring is split into blocks with a
 * bounding box each, by which drawSkids() leaves out those not worth drawing. init() must come
 * before the rest.
 */
#include "platform/render/tire_effects.h"

#include <algorithm>
#include <vector>

#include "core/track_geometry.h"
#include "platform/render/gl_util.h"
#include "platform/render/math3d.h"

namespace drift::gfx {

namespace {
constexpr float kSkidStep = 0.3f;       // m between segment ends
constexpr float kSkidBreak = 4.0f;      // m: a longer jump (a reset car) starts a new mark
constexpr float kSkidLift = 0.025f;     // m above the road, under the car's shadow precision
constexpr float kPuffsPerMetre = 1.2f;  // smoke per metre of sliding patch

}  // namespace

bool TireEffects::init(std::string& error) {
  glGenVertexArrays(1, &skidVao_);
  glGenVertexArrays(1, &smokeVao_);
  glGenBuffers(1, &skidVbo_);
  glGenBuffers(1, &smokeVbo_);
  glGenBuffers(1, &ibo_);
  // One index buffer serves both: the skid rings are the larger set of quads.
  std::vector<unsigned int> indices(static_cast<std::size_t>(kSkidQuads) * 6);
  fillQuadIndices(indices.data(), kSkidQuads);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned int)), indices.data(),
               GL_STATIC_DRAW);
  // A quad is 4 vertices of 28 bytes, here and in every offset below, so EffectVertex must keep
  // that size.
  setEffectLayout(skidVao_, skidVbo_, ibo_, static_cast<GLsizeiptr>(kSkidQuads) * 4 * 28,
                  GL_DYNAMIC_DRAW);
  setEffectLayout(smokeVao_, smokeVbo_, ibo_, static_cast<GLsizeiptr>(sizeof(smokeVertices_)),
                  GL_STREAM_DRAW);
  // The primers: a quad at the origin with no opacity, last in each buffer.
  const EffectVertex primer[4] = {{0, 0, 0, -1, -1, 1, 0, 0, 0, 0},
                                  {0, 0, 0, 1, -1, 1, 0, 0, 0, 0},
                                  {0, 0, 0, 1, 1, 1, 0, 0, 0, 0},
                                  {0, 0, 0, -1, 1, 1, 0, 0, 0, 0}};
  // The primer's slot must lie beyond those the ring and the pool fill, or marks and puffs would
  // overwrite it.
  glBindBuffer(GL_ARRAY_BUFFER, skidVbo_);
  glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(kSkidQuads - 1) * 4 * 28, sizeof(primer),
                  primer);
  glBindBuffer(GL_ARRAY_BUFFER, smokeVbo_);
  glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(kSmokeQuads - 1) * 4 * 28, sizeof(primer),
                  primer);
  if (glGetError() != GL_NO_ERROR) {
    error = "cannot make the skid mark and smoke buffers";
    return false;
  }
  clear();
  return true;
}

void TireEffects::release() {
  glDeleteVertexArrays(1, &skidVao_);
  glDeleteVertexArrays(1, &smokeVao_);
  glDeleteBuffers(1, &skidVbo_);
  glDeleteBuffers(1, &smokeVbo_);
  glDeleteBuffers(1, &ibo_);
  skidVao_ = smokeVao_ = skidVbo_ = smokeVbo_ = ibo_ = 0;
}

// Resets only the bookkeeping. Old vertices stay in the buffers but are not drawn, as both counts
// are 0.
void TireEffects::clear() {
  for (Trail& t : trails_) t = Trail{};
  for (Particle& p : particles_) p = Particle{};
  live_ = smokeQuads_ = cursor_ = 0;
  head_ = segments_ = 0;
  blocks_ = {};
  fresh_ = stale_ = Box{};
}

float TireEffects::random() {
  seed_ = seed_ * 1664525u + 1013904223u;
  return static_cast<float>(seed_ >> 8) / 16777216.0f;
}

// Writes one quad at the ring's head, from a to b, with ra and rb pointing to the right at each
// end, and keeps the box of its block up to date.
void TireEffects::addSegment(Vec3 a, Vec3 ra, Vec3 b, Vec3 rb, Vec3 lift, float alpha) {
  const int block = head_ / kBlock;
  if (head_ % kBlock == 0) {
    // Once the ring has wrapped, the block's older segments stay until overwritten.
    stale_ = segments_ == kSegments ? blocks_[static_cast<std::size_t>(block)] : Box{};
    fresh_ = Box{};
  }
  const float half = kSkidWidth * 0.5f;
  const std::uint8_t shade = 20, al = unitByte(alpha);
  const Vec3 p[4] = {a - ra * half + lift, a + ra * half + lift, b + rb * half + lift,
                     b - rb * half + lift};
  EffectVertex v[4];
  // Corner and size are 0 because these vertices already stand at their own places; a puff's four
  // all carry its centre.
  for (int i = 0; i < 4; ++i) v[i] = {p[i].x, p[i].y, p[i].z, 0, 0, 0, shade, shade, shade, al};
  glBindBuffer(GL_ARRAY_BUFFER, skidVbo_);
  glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(head_) * 4 * 28, sizeof(v), v);
  for (const Vec3& q : p) fresh_.add(q);
  Box& box = blocks_[static_cast<std::size_t>(block)];
  // Until the block's last slot is written, later slots may still hold segments from the previous
  // lap, so the box must cover those too. At the last slot none are left and it shrinks to the new
  // ones.
  box = fresh_;
  if (head_ % kBlock != kBlock - 1) box.add(stale_);
  head_ = (head_ + 1) % kSegments;
  if (segments_ < kSegments) ++segments_;
}

void TireEffects::wheel(int trail, const Sample& s, float dt) {
  if (trail < 0 || trail >= kTrails) return;
  Trail& t = trails_[static_cast<std::size_t>(trail)];
  if (!slides(s)) {
    // Ends the mark and drops the unfinished part of a puff, so the next slide starts afresh.
    t.drawing = false;
    t.emit = 0;
    return;
  }
  // Darker marks and thicker smoke the harder the tire slides.
  const float strength =
      clamp01((s.combinedSlip - 1.0f) * 1.5f + 0.25f) * clamp01(s.slidingSpeed / 8.0f + 0.2f);
  const Vec3 lift = normalized(s.normal) * kSkidLift;
  if (!t.drawing || length(s.point - t.last) > kSkidBreak) {
    // A segment needs two ends, so the first point is only remembered; a zero lastRight says no
    // edge has been laid yet.
    t.drawing = true;
    t.last = s.point;
    t.lastRight = Vec3{};
  } else if (length(s.point - t.last) >= kSkidStep) {
    const Vec3 right = rightOf(s.point - t.last);
    // Starting from the last segment's right keeps the strip joined through a bend. The first
    // segment uses its own at both ends.
    const Vec3 from = t.lastRight == Vec3{} ? right : t.lastRight;
    // Opacity runs from 0.25 to 0.75. A combined slip of 1.2 at 4 m/s gives 0.55 * 0.7 = 0.385, so
    // about 0.44.
    addSegment(t.last, from, s.point, right, lift, 0.25f + 0.5f * strength);
    // Moves on only when a segment is laid, so short steps add up: at 0.2 m a call, every second
    // call lays one.
    t.last = s.point;
    t.lastRight = right;
  }
  // The fraction carries over between calls: 10 m/s with a dt of 0.02 adds 0.24, so the fifth call
  // spawns a puff and leaves 0.2.
  t.emit += s.slidingSpeed * dt * kPuffsPerMetre;
  while (t.emit >= 1.0f) {
    t.emit -= 1.0f;
    spawn(s.point + lift, strength);
  }
}

void TireEffects::spawn(Vec3 at, float strength) {
  // The oldest puff makes way when the pool is full.
  int pick = -1;
  // Looks for a finished puff, going once round the pool from just after the slot filled last.
  for (int k = 0; k < kMaxParticles; ++k) {
    const int i = (cursor_ + k) % kMaxParticles;
    if (particles_[static_cast<std::size_t>(i)].age >=
        particles_[static_cast<std::size_t>(i)].life) {
      pick = i;
      break;
    }
  }
  if (pick < 0) pick = cursor_;
  cursor_ = (pick + 1) % kMaxParticles;
  Particle& p = particles_[static_cast<std::size_t>(pick)];
  p.pos = at + Vec3{random() * 0.4f - 0.2f, 0.15f, random() * 0.4f - 0.2f};
  p.vel = {random() * 1.2f - 0.6f, 0.6f + random() * 0.8f, random() * 1.2f - 0.6f};
  p.age = 0;
  p.life = 1.2f + random() * 1.0f;
  p.size0 = 0.35f + random() * 0.2f;
  p.size1 = 1.8f + random() * 1.2f;
  p.alpha = 0.22f + 0.25f * strength;
}

void TireEffects::update(float dt) {
  live_ = 0;
  smokeQuads_ = 0;
  // The clamp keeps a long step from reversing the velocity: a dt of 0.02 keeps 0.97 of it, and a
  // dt of 1 stops it rather than giving -0.5.
  const float drag = 1.0f - clamp01(dt * 1.5f);
  for (Particle& p : particles_) {
    if (p.age >= p.life) continue;
    p.age += dt;
    // A puff that ends in this step gets no quad; its age stays at or past its life, which is how
    // spawn() finds a free slot.
    if (p.age >= p.life) continue;
    p.pos = p.pos + p.vel * dt;
    p.vel = p.vel * drag + Vec3{0, 0.4f * dt, 0};
    ++live_;
    const float t = p.age / p.life;
    // Grows fast, then slows: halfway through its life a puff has done 75% of its growth.
    const float size = p.size0 + (p.size1 - p.size0) * (1 - (1 - t) * (1 - t));
    // Reaches full opacity after an eighth of a second, so puffs do not pop into view.
    const float fadeIn = clamp01(p.age * 8.0f);
    const std::uint8_t a = unitByte(p.alpha * fadeIn * (1 - t));
    const std::uint8_t shade = 225;
    EffectVertex* v = &smokeVertices_[static_cast<std::size_t>(smokeQuads_) * 4];
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int c = 0; c < 4; ++c)
      v[c] = {p.pos.x, p.pos.y, p.pos.z, corners[c][0], corners[c][1],
              size,    shade,   shade,   shade,         a};
    ++smokeQuads_;
  }
  if (smokeQuads_ == 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, smokeVbo_);
  glBufferSubData(GL_ARRAY_BUFFER, 0,
                  static_cast<GLsizeiptr>(static_cast<std::size_t>(smokeQuads_) * 4 * 28),
                  smokeVertices_.data());
}

namespace {
// Counts in quads; the offset is in bytes into the index buffer of the bound vertex array, so quad
// 2 starts at 2 * 6 * 4 = 48.
void drawQuads(int first, int count) {
  glDrawElements(
      GL_TRIANGLES, count * 6, GL_UNSIGNED_INT,
      reinterpret_cast<void*>(static_cast<std::uintptr_t>(first) * 6 * sizeof(unsigned int)));
}
}  // namespace

// Fills `runs` with the stretches of segments worth drawing and returns how many. Neighbouring
// blocks are joined to save draw calls: blocks 0, 1 and 3 make two runs.
int TireEffects::skidRuns(const View& v, Runs& runs) const {
  int n = 0;
  // Before the ring wraps its segments run from slot 0; after, every slot holds one.
  for (int b = 0; b * kBlock < segments_; ++b) {
    const Box& box = blocks_[static_cast<std::size_t>(b)];
    if (box.empty || beyondSides(v.viewProj, box.low, box.high) != 0) continue;
    // A mark narrower than half a pixel shows as no more than a few stray pixels.
    if (kSkidWidth * pixelsPerMetre(v, box.low, box.high) < 0.5f) continue;
    // The block being filled on the first lap holds fewer than kBlock segments, and the slots past
    // them have no marks yet.
    const int first = b * kBlock, count = std::min(kBlock, segments_ - first);
    if (n > 0 &&
        runs[static_cast<std::size_t>(n - 1)].first + runs[static_cast<std::size_t>(n - 1)].count ==
            first)
      runs[static_cast<std::size_t>(n - 1)].count += count;
    else
      runs[static_cast<std::size_t>(n++)] = {first, count};
  }
  return n;
}

void TireEffects::drawSkids(GLint softLocation, const View& v) {
  glUniform1f(softLocation, 0);
  glBindVertexArray(skidVao_);
  const int n = skidRuns(v, runs_);
  for (int i = 0; i < n; ++i)
    drawQuads(runs_[static_cast<std::size_t>(i)].first, runs_[static_cast<std::size_t>(i)].count);
  // With nothing to show, the transparent primer is drawn, so each call still issues a draw.
  if (n == 0) drawQuads(kSkidQuads - 1, 1);
  glBindVertexArray(0);
}

void TireEffects::drawSmoke(GLint softLocation) const {
  glUniform1f(softLocation, 1);
  glBindVertexArray(smokeVao_);
  if (smokeQuads_ > 0)
    drawQuads(0, smokeQuads_);
  else
    drawQuads(kSmokeQuads - 1, 1);
  glBindVertexArray(0);
}

}  // namespace drift::gfx
