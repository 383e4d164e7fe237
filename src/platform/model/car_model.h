#pragma once
// A car's look from a glTF 2.0 binary (assets/models/carNN.glb): plain meshes for the renderer.
// What a model must hold is written in tools/make_car_models.py's header and README.md; in
// short, nodes Wheel_FL, Wheel_FR, Wheel_RL and Wheel_RR place the wheels, Wheel_FL's mesh is
// the wheel, every other mesh node is body, and materials are matched by name. A far model
// (assets/models/far/carNN.glb), by the same rules, may give the car with fewer triangles.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/math.h"

namespace drift {

// A run of triangles (indexCount indices from firstIndex) drawn with one named material.
struct ModelPrimitive {
  std::string material;
  std::array<float, 4> baseColor{1, 1, 1, 1};  // the material's base colour factor, RGBA
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
};

// Triangles, wound counter-clockwise seen from outside, indices into the vertex arrays.
struct ModelMesh {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;  // (0, 0) where the model has no texture coordinates
  std::vector<std::uint32_t> indices;
  std::vector<ModelPrimitive> primitives;
};

// In the game's car frame: metres, +y up, +z forward, +x right, the origin on the ground midway
// between the axles (glTF's +X is the car's left, so the loader turns x round).
struct CarModel {
  ModelMesh body;
  // The left-front wheel about its own centre, axle along x, its outer face towards -x; the
  // right-hand wheels are it mirrored in x.
  ModelMesh wheel;
  // The same with fewer triangles, for views where the car is small: the far model's body and
  // wheel (see loadLineUpModel); empty where there is none.
  ModelMesh bodyFar, wheelFar;
  // Wheel centres in CarController's order: front left, front right, rear left, rear right.
  std::array<Vec3, 4> wheelCentres{};
};

// The names a model's wheel nodes must have, in CarController's wheel order.
extern const std::array<const char*, 4> kWheelNodeNames;

// Reads the model at `path`. The body must use `bodyMaterial` and the wheel `rimMaterial` (the
// line-up's BodyN and RimN, which the paint palettes change). On any fault (missing or special
// file, too large, not glTF, a buffer or accessor out of range, a missing wheel or material)
// `out` is left as it was and `error` names the file and what is wrong.
bool loadCarModel(const std::string& path, const std::string& bodyMaterial,
                  const std::string& rimMaterial, CarModel& out, std::string& error);

// Line-up car `index`'s model from `assetDir`: models/carNN.glb, with its far version from
// models/far/carNN.glb where that file is there. No far model: the car is drawn in full
// everywhere; a broken one fails as a broken model does, naming that file.
bool loadLineUpModel(const std::string& assetDir, int index, CarModel& out, std::string& error);

}  // namespace drift
