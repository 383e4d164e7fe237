#pragma once
// A camera looking straight down from afar, as a map's does, sees the same ground, road and
// walls every frame; only the cars and the markers over them move. So the still world is drawn
// once into a picture of its own, and the map draws that picture and what moves over it: a
// few triangles in place of the whole track.
#include <epoxy/gl.h>

#include <cstdint>
#include <optional>

#include "platform/render/scene_content.h"
#include "platform/render/view.h"

namespace drift::gfx {

class MapBake {
 public:
  // Views that may draw the picture in place of the still world.
  static bool looksDown(const View& v);

  // Starts the picture for views like `v`: binds its target and returns the view to draw the
  // still pieces of `content` with. Nothing when the content has no still piece but ground,
  // or the target cannot be made.
  std::optional<View> begin(const SceneContent& content, const View& v);
  // After each draw into the picture, with the indices it drew. A software renderer keeps the
  // binned triangles of a frame until it reuses that frame's bins, which it may not for the
  // whole run: the whole world binned at once held megabytes. So the picture is drawn in parts,
  // each finished before the next, and goes to bins that are reused first.
  void drew(std::uint32_t indices);
  // Keeps the picture and frees what only drawing it needed.
  void end();
  // Drops the picture (a new scene) or everything (the context goes).
  void clear();

  bool made() const { return texture_ != 0; }
  GLuint framebuffer() const { return fbo_; }  // between begin() and end()
  GLuint texture() const { return texture_; }
  // Where the content's unit map quad goes to lie under the picture's view.
  const Mat4& quadModel() const { return quadModel_; }
  // The ground past the picture's edges: what a map shows beyond them.
  Color beyond() const { return beyond_; }

 private:
  GLuint texture_ = 0, fbo_ = 0, depth_ = 0;
  std::uint32_t unfinished_ = 0;  // indices drawn since the driver last finished
  Mat4 quadModel_;
  Color beyond_;
};

}  // namespace drift::gfx
