#pragma once
// What the renderer draws of a scene, made once when the scene is built: one mesh holding the
// track, the collider shapes and the cars, and the list of pieces that are drawn from it each
// frame (each with the object whose transform and active flag it follows). The track comes in
// chunks a few dozen metres long, so a view draws only the chunks it sees; the chunks of one
// kind follow each other in the mesh, so the visible ones in a row go in one draw.
#include <cstdint>
#include <vector>

#include "core/material_library.h"
#include "core/runtime.h"
#include "platform/render/ground_shade.h"
#include "platform/render/lighting.h"
#include "platform/render/math3d.h"
#include "platform/render/mesh_builder.h"

namespace drift {
class VehicleSystem;
struct CarModel;
struct CarSnapshot;
}  // namespace drift

namespace drift::gfx {

// The still world's shadows laid on it as veils: this far above what they lie on, fading over
// twice this at their edge.
inline constexpr float kVeilLift = 0.02f, kVeilSoft = 0.09f;

enum class Surface { Plain, Grain };  // white texel, or the tiling grain for ground and road

struct Piece {
  SceneObject object;
  Range range;
  Vec3 low, high;           // the box round its mesh, in mesh space, for culling
  float longestEdge = 0;    // of its triangles, in mesh space
  Mat4 local;               // mesh space into the object's space
  bool worldSpace = false;  // built in world space already (the track)
  Color color;
  const Material* material = nullptr;  // tint and texture from its main texture when set
  Surface surface = Surface::Plain;
  bool translucent = false, castsShadow = true, twoSided = false;
  // Its shadow on the ground is built into the scene as a veil, so the sun's map leaves it out.
  bool shadowAsVeil = false;
  // A veil: a shadow laid over the surface under it, drawn a little toward the eye.
  bool veil = false;
  // Wide ground under everything: drawn after the other solid pieces, so that the depth test
  // spares the pixels they already cover.
  bool floor = false;
  float shine = 0.1f, emissive = 0;
  // The same piece with fewer triangles, for views where it stands far off; empty when none.
  Range far;
  // How wide its parts are at the thinnest, in metres, when they are thin enough to go unseen
  // a little way off: past where that is under half a pixel, the piece is not drawn. 0: always.
  float width = 0;
};

// What of a car is drawn: its paint (its Body material), trim and one wheel.
struct CarRanges {
  Range paint, trim, tire, rim;
  Range tireRight, rimRight;  // the wheel mirrored for the right-hand side
};

struct CarPiece {
  SceneObject object;
  const CarSnapshot* car = nullptr;  // its wheels and figures, renewed by every physics step
  // All of it, and its far version with fewer triangles for views where it is small (the same
  // ranges when its model has none).
  CarRanges full, far;
  // The corners of the hulls round its body (in the body frame) and its left-hand wheel (in
  // the wheel's): what it throws as a shadow.
  std::vector<Vec3> hullBody, hullWheel;
  const Material* body = nullptr;
  const Material* rims = nullptr;
  int slot = -1;   // its skid mark and smoke slot, -1 past the pool
  Vec3 low, high;  // the box round its body and wheels at rest, in the body's frame
};

struct SceneContent {
  MeshBuilder mesh;
  std::vector<Piece> pieces;
  std::vector<CarPiece> cars;
  Range marker;   // a flat arrow pointing +z, one unit long: a car on a top-down map
  Range mapQuad;  // a unit square at y = 0, u along +x and v along +z
  bool hasTrack = false;
  float groundY = 0;
  SkyLook sky = kDaySky;  // the place's light, sky and fog
  // Still props' shadows on the ground, for what drives through: each shows while its object is
  // active.
  struct Shade {
    SceneObject object;
    GroundShade shade;
  };
  std::vector<Shade> shades;
  void clear() {
    mesh.clear();
    pieces.clear();
    cars.clear();
    marker = {};
    mapQuad = {};
    hasTrack = false;
    groundY = 0;
    sky = kDaySky;
    shades.clear();
  }
};

// Lays a still prop's shadow on the ground as a veil piece that shows while `o` is active, and
// keeps it for what drives through.
void layShade(SceneObject o, GroundShade shade, SceneContent& out);

// Colours of the world, shared with the tests that look for them.
namespace palette {
inline constexpr Color kGrass{0.34f, 0.54f, 0.22f, 1};
inline constexpr Color kPlaza{0.56f, 0.57f, 0.55f, 1};
inline constexpr Color kAsphalt{0.30f, 0.30f, 0.32f, 1};
inline constexpr Color kKerbRed{0.80f, 0.12f, 0.10f, 1};
inline constexpr Color kKerbWhite{0.93f, 0.93f, 0.93f, 1};
inline constexpr Color kSolid{0.60f, 0.61f, 0.60f, 1};
inline constexpr Color kPlayerShape{0.95f, 0.55f, 0.15f, 1};
inline constexpr Color kGateVolume{0.30f, 0.90f, 1.00f, 0.22f};
inline constexpr Color kStar{1.00f, 0.80f, 0.15f, 0.80f};
inline constexpr Color kTrigger{0.40f, 0.80f, 1.00f, 0.25f};
inline constexpr Color kDefaultPaint{0.85f, 0.21f, 0.21f, 1};
inline constexpr Color kDefaultRim{0.70f, 0.72f, 0.75f, 1};
}  // namespace palette

// The cars to draw, whose objects exist: those of `vehicles` when given, else the runtime's.
void listCars(Runtime& rt, const VehicleSystem* vehicles, std::vector<const CarSnapshot*>& out);

// Builds everything for the current scene of `rt`. A car whose line-up index has a model in
// `models` (by index; null for none) is drawn from it, any other as a box.
void buildSceneContent(Runtime& rt, const std::vector<const CarSnapshot*>& cars,
                       const std::vector<CarModel>* models, SceneContent& out);

}  // namespace drift::gfx
