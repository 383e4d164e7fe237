#include "platform/render/map_bake.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/render/gl_util.h"

namespace drift::gfx {

namespace {
constexpr float kMargin = 40;  // m of ground round the box of the still world
// The picture's texels against the map's own pixels: finer, so that turned with the car and
// sampled between texels it keeps the kerbs as sharp as drawing them did.
constexpr float kTexelShare = 2.0f / 3;
constexpr int kMaxSide = 1024;
// Indices a part of the picture draws before the driver finishes it: a track's picture takes a
// few parts, each binned in less than a frame's room.
constexpr std::uint32_t kPartIndices = 24000;
}  // namespace

bool MapBake::looksDown(const View& v) { return v.ortho && v.forward.y < -0.999f; }

std::optional<View> MapBake::begin(const SceneContent& content, const View& v) {
  clear();
  Box still;
  for (const Piece& p : content.pieces) {
    // The ground reaches far past what a map shows: beyond the still world it is one colour.
    if (!p.worldSpace || p.translucent || p.floor) continue;
    still.add(p.low);
    still.add(p.high);
  }
  if (still.empty || content.mapQuad.empty() || v.height <= 0 || v.orthoSize <= 0)
    return std::nullopt;
  Vec3 low = still.low, high = still.high;
  low.x -= kMargin;
  low.z -= kMargin;
  high.x += kMargin;
  high.z += kMargin;
  const float texel = 2 * v.orthoSize / static_cast<float>(v.height) * kTexelShare;
  auto side = [&](float extent) {
    return std::clamp(static_cast<int>(std::ceil(extent / texel)), 1, kMaxSide);
  };
  const int w = side(high.x - low.x), h = side(high.z - low.z);

  // What the frame drew so far is done first, so the picture's parts take the first bins.
  glFinish();
  unfinished_ = 0;
  glGenTextures(1, &texture_);
  glGenRenderbuffers(1, &depth_);
  glGenFramebuffers(1, &fbo_);
  // Flat colours of ground, road and kerbs: 16 bits a texel show them as well as 32, and the
  // picture is kept for the whole run.
  if (!makeColorTarget(fbo_, texture_, depth_, w, h, GL_LINEAR, GL_DEPTH_COMPONENT16, true)) {
    clear();
    return std::nullopt;
  }

  // From above the box's middle, x to the right and z up the picture: texel (u, v) lies over
  // low + (u, v) × the box's size, where the unit quad's corners put their coordinates.
  const float halfX = (high.x - low.x) * 0.5f, halfZ = (high.z - low.z) * 0.5f;
  const Vec3 eye{low.x + halfX, high.y + 10, low.z + halfZ};
  const Quat down = Quat::euler({90, 0, 0});
  View b;
  b.eye = eye;
  b.right = down * Vec3{1, 0, 0};
  b.up = down * Vec3{0, 1, 0};
  b.forward = down * Vec3{0, 0, 1};
  b.view = viewMatrix(eye, down);
  b.proj = orthographic(halfX, halfZ, 1, high.y - low.y + 20);
  b.viewProj = b.proj * b.view;
  b.ortho = true;
  b.orthoSize = halfZ;
  b.width = w;
  b.height = h;
  quadModel_ = trs({eye.x, low.y, eye.z}, Quat{}, {2 * halfX, 1, 2 * halfZ});
  return b;
}

void MapBake::drew(std::uint32_t indices) {
  unfinished_ += indices;
  if (unfinished_ < kPartIndices) return;
  glFinish();
  unfinished_ = 0;
}

void MapBake::end() {
  // The bottom row lies in the margin, on bare ground: past the picture, the ground is its
  // mean colour.
  GLint size[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, size);
  std::vector<unsigned char> row(static_cast<std::size_t>(size[2]) * 4);
  glReadPixels(0, 0, size[2], 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
  float sum[3] = {0, 0, 0};
  for (std::size_t i = 0; i < row.size(); i += 4)
    for (int c = 0; c < 3; ++c) sum[c] += row[i + static_cast<std::size_t>(c)];
  const float n = 255.0f * static_cast<float>(size[2] > 0 ? size[2] : 1);
  beyond_ = {sum[0] / n, sum[1] / n, sum[2] / n, 1};
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo_);
  glDeleteRenderbuffers(1, &depth_);
  fbo_ = depth_ = 0;
}

void MapBake::clear() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  if (texture_) glDeleteTextures(1, &texture_);
  fbo_ = depth_ = texture_ = 0;
}

}  // namespace drift::gfx
