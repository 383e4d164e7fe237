#pragma once
// The corners of the convex hull round the vertices a range of a mesh uses: what a car's body
// or wheel throws as a shadow, in a few hundred points instead of thousands.
#include <initializer_list>
#include <vector>

#include "platform/render/mesh_builder.h"

namespace drift::gfx {

// Empty when the points span no volume.
std::vector<Vec3> hullCorners(const MeshBuilder& m, std::initializer_list<Range> parts);

}  // namespace drift::gfx
