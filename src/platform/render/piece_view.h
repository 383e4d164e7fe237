#pragma once
// Which scene pieces a view or the sun's shadow box takes: those whose object is active and
// whose box may show through the clip matrix. Inline: both passes ask for every piece, every
// view.
#include "platform/render/math3d.h"
#include "platform/render/scene_content.h"

namespace drift::gfx {

// The scale the object's world transform carries: its own times its parents', signs kept, so a
// mirrored object draws mirrored (collider sizes drop the signs).
inline Vec3 hierarchyScale(SceneObject o) {
  Vec3 s{1, 1, 1};
  for (SceneObject p = o; p.present(); p = p.parent()) s = scaled(s, p.localScale());
  return s;
}

inline bool visible(const Piece& p) {
  // A piece of no object (the plaza floor) always shows.
  return p.object.graph() == nullptr || p.object.activeInHierarchy();
}

// The piece's mesh space into the world.
inline Mat4 pieceModel(const Piece& p) {
  if (p.worldSpace) return Mat4{};
  return trs(p.object.position(), p.object.rotation(), hierarchyScale(p.object)) * p.local;
}

constexpr unsigned kBeyondXY = 15;  // of beyondSides(): the view's four edges
inline unsigned beyondSides(const Mat4& clip, const Piece& p) {
  return gfx::beyondSides(clip, p.low, p.high);
}
// Whether any of the piece's box may show through `clip`.
inline bool inView(const Mat4& clip, const Piece& p) { return beyondSides(clip, p) == 0; }

}  // namespace drift::gfx
