#pragma once
// What the renderer makes of a scene's Scenery: its sky, the colour of its ground, and its props
// (trees, stands, cones, tyre stacks, a start gantry, a showroom) built in world space in
// patches of the ground, so a view draws the patches it sees, each with a plainer far version.
#include "core/scenery.h"
#include "platform/render/scene_content.h"

namespace drift::gfx {

// The ground's colour under a place of this kind.
Color groundColor(Scenery::Ground g);

// The sky, and the props of `s` as pieces following `o`.
void buildScenery(SceneObject o, const Scenery& s, SceneContent& out);

}  // namespace drift::gfx
