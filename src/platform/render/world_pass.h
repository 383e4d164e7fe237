#pragma once
// The world as a camera sees it: the scene content on the GPU (one mesh, its pieces and cars),
// the lit program in its variants, the sky, skid marks and smoke, and the map picture that a
// top-down camera draws the still world from. A view draws its pieces nearest first, each
// culled to the view, the track's far versions where a metre is a few pixels, and neighbouring
// track chunks of one look in one draw. The shadow pass draws the same mesh into the sun's map.
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/car_shadows.h"
#include "platform/render/frame_blend.h"
#include "platform/render/map_bake.h"
#include "platform/render/math3d.h"
#include "platform/render/scene_content.h"
#include "platform/render/shadow_reach.h"
#include "platform/render/tire_effects.h"
#include "platform/render/view.h"

namespace drift {
class Car;
struct CarModel;
class Runtime;
class VehicleSystem;
}  // namespace drift

namespace drift::gfx {

class ProgramCache;
class ShadowPass;
class TextureCache;

class WorldPass {
 public:
  // Where a view goes: the window's picture, or a camera's render texture (no smoke there, and
  // a top-down camera's still world comes from the map picture).
  enum class Target { Screen, Picture };

  // Lit variants: each does only what its faces need.
  enum Variant { kShadowed = 1, kPixelFog = 2, kPlain = 4, kVariants = 8 };

  WorldPass(TextureCache& textures, const ShadowPass& shadow);

  // A view goes to the driver whole: a software rasterizer handed it in portions (a flush every
  // few hundred triangles) wakes and waits for its threads at each, which costs a busy machine
  // far more than overlapping set-up with filling gains.
  bool init(ProgramCache* programs, std::string& error);
  void release();

  // Builds the content again when the scene of `rt` or its set of cars changed: true then.
  bool update(Runtime& rt, const VehicleSystem* vehicles);
  // Skid marks and smoke take this frame's wheel states.
  void feedEffects(float dt);
  // At a game frame's end: the cars' poses that displayed frames blend between.
  void captureCars();
  FrameBlend& blend() { return blend_; }

  // Draws `v` into `fbo`.
  void draw(const View& v, GLuint fbo, Target target);

  // The line-up's car models by index, owned by the caller; null draws every car as a box.
  // Takes effect when the content is next built.
  void setCarModels(const std::vector<CarModel>* m) {
    models = m;
    built = false;
  }

  const SceneContent& sceneContent() const { return content; }
  const TireEffects& tireEffects() const { return effects; }

  // For the shadow pass, which draws the same mesh with its own program.
  void bindMesh() const;
  void drawRange(Range r);
  // The cars' shadows on the ground at this displayed frame's poses, once before its views.
  void throwCarShadows();

 private:
  struct Locations {
    GLint model, normalMat, viewProj, shadowMat, tex, shadowMap, tint, sunDir, sunColor, skyAmbient,
        groundAmbient, eye, fogColor, fogScale, shine, emissive, twoSided, fillDir;
  };

  void build(Runtime& rt);
  void upload();
  void beginView(const View& v, GLuint fbo, Vec3 background);
  bool mapFor(const View& v);
  bool buildWorld(int variant, std::string& error);
  void useWorld(int variant);
  void viewUniforms();
  int variantFor(const Piece& p, const Mat4& model) const;
  // Skid marks and veils lie a few centimetres over what they cover, and are drawn a little
  // toward the eye too while this is on.
  void towardEye(bool on);
  void drawPiece(const Piece& p, const Mat4& model, Range range, int variant);
  Range rangeFor(const Piece& p) const;
  void drawPieces(const Mat4& viewProj, bool translucent, bool movingOnly);
  // One sweep over the pieces: with `shadowedOnly`, the split ones with the read, else all,
  // the split ones without it.
  void drawRuns(const Mat4& viewProj, bool translucent, bool movingOnly, bool shadowedOnly);
  // Of a car with this body pose and box, the share the still props' ground shadows leave in
  // the sun.
  float sunlitShare(const Mat4& body, Vec3 low, Vec3 high) const;
  void drawCars();
  void drawMarkers(float size);
  void captureCar(std::size_t index);
  void setModel(const Mat4& model);

  TextureCache& textures;
  const ShadowPass& sun;  // the shadow map and its matrices, which the lit program reads
  ProgramCache* programs = nullptr;

  std::array<GLuint, kVariants> worldPrograms{};
  std::array<Locations, kVariants> worldLocations{};
  std::array<bool, kVariants> worldFailed{};  // could not be made when first needed
  Locations world{};                          // the variant in use
  int worldNow = -1;                          // which one, -1 when another program is in use
  // The sky without the sun's glow and, made when first in view, with it.
  struct Sky {
    GLuint program = 0;
    GLint invViewProj = -1, horizon = -1, zenith = -1, sunDir = -1;
  };
  std::array<Sky, 2> skies{};
  bool sunFailed = false;
  bool buildSky(bool sun, std::string& error);
  void drawSky(const View& v);
  GLuint effectProgram = 0;
  GLint fxViewProj = -1, fxRight = -1, fxUp = -1, fxSoft = -1, fxEye = -1, fxFogColor = -1,
        fxFogScale = -1;
  float fogScale = 0;  // the view's being drawn
  // The view's rectangles where shadows can fall, how many; -1: the view's faces take the read
  // all over.
  std::array<ScissorRect, ShadowReach::kMaxRects> splitRects{};
  int split = 0;
  View viewNow;  // the view being drawn

  GLuint sceneVao = 0, sceneVbo = 0, sceneIbo = 0, emptyVao = 0;
  SceneContent content;
  MapBake map;
  bool mapTried = false;  // since the scene was built
  std::vector<const CarSnapshot*> cars, carsNow;
  const std::vector<CarModel>* models = nullptr;
  std::uint64_t builtSerial = 0;
  const Runtime* builtFor = nullptr;  // serials count per runtime
  bool built = false;
  TireEffects effects;
  CarShadows carShadows;
  FrameBlend blend_;
};

}  // namespace drift::gfx
