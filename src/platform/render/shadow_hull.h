#pragma once
// A caster's stand-in for the sun's map: the convex hull round the vertices a range of a mesh
// uses. The map sees only a silhouette, which a car's hull throws much as its thousands of
// faces do, for a tenth of the faces to set up.
#include "platform/render/mesh_builder.h"

namespace drift::gfx {

// Adds the hull of the vertices under `parts` to `m` as triangles (positions only) and returns
// them; empty when the points span no volume.
Range addShadowHull(MeshBuilder& m, std::initializer_list<Range> parts);

}  // namespace drift::gfx
