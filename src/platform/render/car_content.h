#pragma once
// The cars of a scene's content: each drawn from its line-up model when there is one, else as a
// low-poly box built from its figures. A car's paint (its Body material), trim and one wheel
// (tyre and rim, left and right) are ranges of the scene's mesh.
#include <vector>

#include "core/runtime.h"
#include "platform/render/scene_content.h"

namespace drift {
struct CarModel;
}  // namespace drift

namespace drift::gfx {

// Adds `car` to `out`; `model` is its line-up model, or null for the box.
void buildCar(Runtime& rt, const CarSnapshot& car, const CarModel* model, int slot,
              SceneContent& out);

}  // namespace drift::gfx
