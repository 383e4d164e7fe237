#include "platform/render/world_pass.h"

#include <cmath>
#include <cstddef>

#include "core/runtime.h"
#include "platform/render/gl_util.h"
#include "platform/render/lighting.h"
#include "platform/render/packed_vertex.h"
#include "platform/render/piece_view.h"
#include "platform/render/shaders.h"
#include "platform/render/shadow_pass.h"
#include "platform/render/sky_extent.h"
#include "platform/render/texture_cache.h"
#include "platform/render/vertex_weld.h"

namespace drift::gfx {

namespace {

// Fog worked out at the corners of a face and spread over it is more than the true fog by at
// most a quarter of its longest edge squared in the squared distance: for edges up to this
// long, under a hundredth at our density. Faces with longer edges get their fog per pixel.
constexpr float kVertexFogEdge = 75;
constexpr float kFarPixelsPerMetre = 4;  // from here on, a track piece's far version
constexpr float kCarLength = 4.5f, kFewPixels = 8;
// Room for the scene's mesh before it is built: the longest track takes 210 000 vertices and
// 300 000 indices; a larger scene grows from there.
constexpr std::size_t kMeshVertexRoom = 256 * 1024, kMeshIndexRoom = 384 * 1024;

// The longest a unit in the model's space grows to in the world.
float largestScale(const Mat4& m) {
  float most = 0;
  for (int c = 0; c < 3; ++c)
    most = std::fmax(most,
                     m.at(0, c) * m.at(0, c) + m.at(1, c) * m.at(1, c) + m.at(2, c) * m.at(2, c));
  return std::sqrt(most);
}
bool sameLook(const Piece& a, const Piece& b) {
  return a.material == b.material && a.surface == b.surface && a.twoSided == b.twoSided &&
         a.shine == b.shine && a.emissive == b.emissive && a.veil == b.veil;
}

}  // namespace

WorldPass::WorldPass(TextureCache& t, const ShadowPass& s) : textures(t), sun(s) {
  cars.reserve(64);
  carsNow.reserve(64);
}

bool WorldPass::buildWorld(int variant, std::string& error) {
  std::string head = "#version 300 es\n";
  if (variant & kShadowed)
    head +=
        "#define SHADOW 1\n#define SHADOW_TEXEL " + std::to_string(1.0f / ShadowPass::kSize) + "\n";
  if (variant & kPixelFog) head += "#define PIXEL_FOG 1\n";
  if (variant & kPlain) head += "#define PLAIN 1\n";
  const std::string vertex = head + shaders::kWorldVertex;
  const std::string fragment = head + shaders::kWorldFragment;
  const GLuint p = buildProgram("world", vertex.c_str(), fragment.c_str(), error, programs);
  if (!p) return false;
  auto at = [p](const char* n) { return glGetUniformLocation(p, n); };
  worldPrograms[static_cast<std::size_t>(variant)] = p;
  worldLocations[static_cast<std::size_t>(variant)] = {
      at("u_model"),    at("u_normalMat"),  at("u_viewProj"),      at("u_shadowMat"),
      at("u_tex"),      at("u_shadowMap"),  at("u_tint"),          at("u_sunDir"),
      at("u_sunColor"), at("u_skyAmbient"), at("u_groundAmbient"), at("u_eye"),
      at("u_fogColor"), at("u_fogScale"),   at("u_shine"),         at("u_emissive"),
      at("u_twoSided"), at("u_fillDir")};
  return true;
}

bool WorldPass::buildSky(bool sun, std::string& error) {
  std::string head = "#version 300 es\n#define SKY_COLUMNS " +
                     std::to_string(shaders::kSkyColumns) + "\n#define SKY_ROWS " +
                     std::to_string(shaders::kSkyRows) + "\n";
  if (sun) head += "#define SUN 1\n";
  const std::string vertex = head + shaders::kSkyVertex;
  const std::string fragment = head + shaders::kSkyFragment;
  const GLuint p =
      buildProgram(sun ? "sky and sun" : "sky", vertex.c_str(), fragment.c_str(), error, programs);
  if (!p) return false;
  auto at = [p](const char* n) { return glGetUniformLocation(p, n); };
  skies[sun ? 1 : 0] = {p, at("u_invViewProj"), at("u_horizon"), at("u_zenith"), at("u_sunDir")};
  return true;
}

// The sky, only where nothing stands, and only above the horizon: below it, the clear colour is
// the sky's. The sun's glow where the sun is in view or near it.
void WorldPass::drawSky(const View& v) {
  const Mat4 inv = inverted(v.viewProj);
  const PixelBox box = skyExtent(inv, v.width, v.height);
  if (box.empty()) return;
  // Where the sun, a point at no distance, lands in the view's clip space.
  auto clip = [&](int row) {
    return v.viewProj.at(row, 0) * kSunDir.x + v.viewProj.at(row, 1) * kSunDir.y +
           v.viewProj.at(row, 2) * kSunDir.z;
  };
  const float w = clip(3);
  // The glow fades out some ten degrees from the sun: within half the view's size past its edge.
  const bool sunShown = w > 0 && std::fabs(clip(0)) < 1.5f * w && std::fabs(clip(1)) < 1.5f * w;
  if (sunShown && !skies[1].program && !sunFailed) {
    std::string error;
    sunFailed = !buildSky(true, error);  // drawn without the glow where it cannot be made
  }
  const Sky& sky = skies[sunShown && skies[1].program ? 1 : 0];
  glUseProgram(sky.program);
  glUniformMatrix4fv(sky.invViewProj, 1, GL_FALSE, inv.m);
  glUniform3f(sky.horizon, content.sky.horizon.x, content.sky.horizon.y, content.sky.horizon.z);
  glUniform3f(sky.zenith, content.sky.zenith.x, content.sky.zenith.y, content.sky.zenith.z);
  if (sky.sunDir >= 0) glUniform3f(sky.sunDir, kSunDir.x, kSunDir.y, kSunDir.z);
  glBindVertexArray(emptyVao);
  glEnable(GL_SCISSOR_TEST);
  glScissor(box.x, box.y, box.width, box.height);
  glDrawArrays(GL_TRIANGLES, 0, shaders::kSkyColumns * shaders::kSkyRows * 6);
  glDisable(GL_SCISSOR_TEST);
  worldNow = -1;
}

bool WorldPass::init(ProgramCache* cache, std::string& error) {
  programs = cache;
  // The map's read comes with fog per pixel, which costs little beside it: one program fewer,
  // made when first drawn with, as most scenes have nothing to cast. Plain faces read no
  // texture only in the plainest variant, where most of them are.
  for (int v : {0, int{kPixelFog}, int{kPlain}})
    if (!buildWorld(v, error)) return false;
  if (!buildSky(false, error)) return false;
  effectProgram =
      buildProgram("effect", shaders::kEffectVertex, shaders::kEffectFragment, error, programs);
  if (!effectProgram) return false;

  auto at = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
  fxViewProj = at(effectProgram, "u_viewProj");
  fxRight = at(effectProgram, "u_right");
  fxUp = at(effectProgram, "u_up");
  fxSoft = at(effectProgram, "u_soft");
  fxEye = at(effectProgram, "u_eye");
  fxFogColor = at(effectProgram, "u_fogColor");
  fxFogScale = at(effectProgram, "u_fogScale");

  // The scene mesh: filled when a scene is built.
  glGenVertexArrays(1, &sceneVao);
  glGenVertexArrays(1, &emptyVao);
  glGenBuffers(1, &sceneVbo);
  glGenBuffers(1, &sceneIbo);
  glBindVertexArray(sceneVao);
  glBindBuffer(GL_ARRAY_BUFFER, sceneVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, sceneIbo);
  // As packInPlace() leaves it.
  const auto stride = static_cast<GLsizei>(sizeof(PackedVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_INT_2_10_10_10_REV, GL_TRUE, stride, reinterpret_cast<void*>(12));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(24));
  glBindVertexArray(0);
  return effects.init(error) && carShadows.init(error);
}

void WorldPass::release() {
  effects.release();
  carShadows.release();
  if (effectProgram) glDeleteProgram(effectProgram);
  effectProgram = 0;
  for (Sky& sky : skies) {
    if (sky.program) glDeleteProgram(sky.program);
    sky = {};
  }
  sunFailed = false;
  for (GLuint& p : worldPrograms) {
    if (p) glDeleteProgram(p);
    p = 0;
  }
  worldFailed = {};
  worldNow = -1;
  const GLuint buffers[] = {sceneVbo, sceneIbo};
  glDeleteBuffers(2, buffers);
  const GLuint arrays[] = {sceneVao, emptyVao};
  glDeleteVertexArrays(2, arrays);
  sceneVbo = sceneIbo = sceneVao = emptyVao = 0;
  map.clear();
  mapTried = false;
  built = false;
}

// ---------------------------------------------------------------------------------------------
// Scene content

bool WorldPass::update(Runtime& rt, const VehicleSystem* vehicles) {
  listCars(rt, vehicles, carsNow);
  if (built && builtFor == &rt && builtSerial == rt.sceneSerial() && carsNow == cars) return false;
  cars = carsNow;
  build(rt);
  blend_.restart();
  captureCars();
  return true;
}

void WorldPass::build(Runtime& rt) {
  content.mesh.reserve(kMeshVertexRoom, kMeshIndexRoom);
  buildSceneContent(rt, cars, models, content);
  std::vector<const Texture*> used;
  auto use = [&](const Material* m) {
    if (m && m->mainTexture()) used.push_back(m->mainTexture());
  };
  for (const Piece& p : content.pieces) use(p.material);
  for (const CarPiece& c : content.cars) {
    use(c.body);
    use(c.rims);
  }
  textures.prepare(used, &rt.diagnostics());
  upload();
  effects.clear();
  carShadows.clear();
  builtSerial = rt.sceneSerial();
  builtFor = &rt;
  map.clear();
  mapTried = false;
  built = true;
}

void WorldPass::upload() {
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, sceneVbo);
  auto* bytes = reinterpret_cast<unsigned char*>(content.mesh.vertices.data());
  const std::size_t packed = packInPlace(content.mesh.vertices) / sizeof(PackedVertex);
  const std::size_t kept = weldVertices(bytes, packed, sizeof(PackedVertex), content.mesh.indices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kept * sizeof(PackedVertex)), bytes,
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, sceneIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(content.mesh.indices.size() * sizeof(std::uint32_t)),
               content.mesh.indices.data(), GL_STATIC_DRAW);
  // The GPU has it now; keep only the piece list.
  content.mesh.release();
}

// ---------------------------------------------------------------------------------------------
// Views

void WorldPass::drawRange(Range r) {
  if (r.empty()) return;
  glDrawElements(
      GL_TRIANGLES, static_cast<GLsizei>(r.count), GL_UNSIGNED_INT,
      reinterpret_cast<void*>(static_cast<std::uintptr_t>(r.first) * sizeof(std::uint32_t)));
}

void WorldPass::bindMesh() const { glBindVertexArray(sceneVao); }

void WorldPass::setModel(const Mat4& model) {
  glUniformMatrix4fv(world.model, 1, GL_FALSE, model.m);
  const Mat3 n = normalMatrix(model);
  glUniformMatrix3fv(world.normalMat, 1, GL_FALSE, n.m);
}

void WorldPass::useWorld(int variant) {
  if (variant == worldNow) return;
  bool late = false;
  if (!worldPrograms[static_cast<std::size_t>(variant)]) {
    // Made now, or where it cannot be, drawn as by the variant without the shadow read.
    std::string error;
    if (worldFailed[static_cast<std::size_t>(variant)] || !buildWorld(variant, error)) {
      worldFailed[static_cast<std::size_t>(variant)] = true;
      variant &= ~kShadowed;
    }
    late = true;
    if (variant == worldNow) return;
  }
  worldNow = variant;
  glUseProgram(worldPrograms[static_cast<std::size_t>(variant)]);
  world = worldLocations[static_cast<std::size_t>(variant)];
  if (late) viewUniforms();
}

int WorldPass::variantFor(const Piece& p, const Mat4& model) const {
  int v = 0;
  // Wholly beside the shadow map, a face reads the map's clear border: lit, with no read; and
  // where no caster's shadow reaches, the read finds it lit too.
  if (!p.veil &&
      !(beyondSides(p.worldSpace ? sun.lightViewProj() : sun.lightViewProj() * model, p) &
        kBeyondXY)) {
    if (p.worldSpace) {
      if (sun.reach().reaches(p.low, p.high)) v |= kShadowed;
    } else {
      const Box b = worldBox(model, p.low, p.high);
      if (sun.reach().reaches(b.low, b.high)) v |= kShadowed;
    }
  }
  if (fogScale > 0 && p.longestEdge * (p.worldSpace ? 1 : largestScale(model)) > kVertexFogEdge)
    v |= kPixelFog;
  return v;
}

void WorldPass::towardEye(bool on) {
  // Only where the depth buffer is coarse, far off in a perspective view. A map from above keeps
  // depth evenly, to a tenth of a millimetre over a kilometre, so the lift is plenty there, and
  // leaving the offset out spares a software renderer a set-up routine compiled for the map
  // alone.
  if (on && !viewNow.ortho) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -2.0f);
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
}

void WorldPass::drawPiece(const Piece& p, const Mat4& model, Range range, int variant) {
  useWorld(variant);
  setModel(model);
  const Texture* t = p.material ? p.material->mainTexture() : nullptr;
  Color tint = p.material ? times(TextureCache::tint(t), p.material->color) : Color{};
  GLuint texture = p.surface == Surface::Grain ? textures.noise() : textures.white();
  if (t) texture = textures.sample(t);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glUniform4f(world.tint, tint.r, tint.g, tint.b, tint.a);
  glUniform1f(world.shine, p.shine);
  glUniform1f(world.emissive, p.emissive);
  glUniform1f(world.twoSided, p.twoSided ? 1.0f : 0.0f);
  if (p.twoSided) glDisable(GL_CULL_FACE);
  if (p.veil) towardEye(true);
  drawRange(range);
  if (p.veil) towardEye(false);
  if (p.twoSided) glEnable(GL_CULL_FACE);
}

// What of a track piece the view draws: nothing where its thinnest parts would be under half a
// pixel wide, its far version where a metre is only a few pixels, else all of it.
Range WorldPass::rangeFor(const Piece& p) const {
  if (!p.worldSpace || (p.far.empty() && p.width <= 0)) return p.range;
  const float perMetre = pixelsPerMetre(viewNow, p.low, p.high);
  if (p.width > 0 && p.width * perMetre < 0.5f) return {};
  if (!p.far.empty() && perMetre < kFarPixelsPerMetre) return p.far;
  return p.range;
}

void WorldPass::drawPieces(const Mat4& viewProj, bool translucent, bool movingOnly) {
  if (!translucent && split > 0) {
    // What the shadows can reach, in their rectangles first, with the map's read: the same
    // faces drawn again without it then find their depth taken there.
    glEnable(GL_SCISSOR_TEST);
    for (int k = 0; k < split; ++k) {
      const ScissorRect& r = splitRects[static_cast<std::size_t>(k)];
      glScissor(r.x, r.y, r.width, r.height);
      drawRuns(viewProj, translucent, movingOnly, true);
    }
    glDisable(GL_SCISSOR_TEST);
  }
  drawRuns(viewProj, translucent, movingOnly, false);
}

void WorldPass::drawRuns(const Mat4& viewProj, bool translucent, bool movingOnly,
                         bool shadowedOnly) {
  // Visible track chunks next to each other in the mesh, of one look and one variant, go in
  // one draw.
  const Piece* run = nullptr;
  Mat4 runModel;
  Range runRange;
  int runVariant = 0;
  bool runSplit = false;
  auto flush = [&] {
    if (!run) return;
    // A split face's own pixels in the rectangles are drawn already, at the same depth.
    if (runSplit) glDepthFunc(GL_LESS);
    drawPiece(*run, runModel, runRange, runVariant);
    if (runSplit) glDepthFunc(GL_LEQUAL);
  };
  for (const Piece& p : content.pieces) {
    if (p.translucent != translucent || !visible(p) || (movingOnly && p.worldSpace)) continue;
    const Mat4 model = pieceModel(p);
    if (!inView(p.worldSpace ? viewProj : viewProj * model, p)) continue;
    const Range range = rangeFor(p);
    if (range.empty()) continue;
    int variant = variantFor(p, model);
    // The world's own faces take the read in the rectangles only, unless they cover the view.
    const bool splits = p.worldSpace && !translucent && (variant & kShadowed) && split != 0;
    if (splits && split > 0 && !shadowedOnly) variant &= ~kShadowed;
    if (shadowedOnly && !(splits && split > 0)) continue;
    if (variant & kShadowed) variant |= kPixelFog;
    // A plain face with neither the read nor fog per pixel: the texel it would read is white.
    if (variant == 0 && p.surface == Surface::Plain && !(p.material && p.material->mainTexture()))
      variant = kPlain;
    const bool lessDepth = splits && split > 0 && !shadowedOnly;
    if (run && p.worldSpace && run->worldSpace && sameLook(*run, p) && variant == runVariant &&
        lessDepth == runSplit && runRange.first + runRange.count == range.first) {
      runRange.count += range.count;
      continue;
    }
    flush();
    run = &p;
    runModel = model;
    runRange = range;
    runVariant = variant;
    runSplit = lessDepth;
  }
  flush();
}

void WorldPass::beginView(const View& v, GLuint fbo, Vec3 background) {
  // The shadow pass and the UI bind programs of their own between views.
  worldNow = -1;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, v.width, v.height);
  glDepthMask(GL_TRUE);
  glClearColor(background.x, background.y, background.z, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);

  const float fog = v.ortho ? 0.0f : content.sky.fogDensity;
  fogScale = fog * fog * 1.44269504f;  // exp(-x) is exp2(-x log2 e)
  viewNow = v;
  for (int variant = kVariants - 1; variant >= 0; --variant)
    if (worldPrograms[static_cast<std::size_t>(variant)]) {
      useWorld(variant);
      viewUniforms();
    }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, sun.texture());
  glBindVertexArray(sceneVao);
}

// The view's share of the lit program in use.
void WorldPass::viewUniforms() {
  const View& v = viewNow;
  glUniformMatrix4fv(world.viewProj, 1, GL_FALSE, v.viewProj.m);
  glUniformMatrix4fv(world.shadowMat, 1, GL_FALSE, sun.matrix().m);
  glUniform1i(world.tex, 0);
  glUniform1i(world.shadowMap, 1);
  glUniform3f(world.sunDir, kSunDir.x, kSunDir.y, kSunDir.z);
  glUniform3f(world.fillDir, kFillDir.x, kFillDir.y, kFillDir.z);
  glUniform3f(world.sunColor, content.sky.sunColor.x, content.sky.sunColor.y,
              content.sky.sunColor.z);
  glUniform3f(world.skyAmbient, content.sky.skyAmbient.x, content.sky.skyAmbient.y,
              content.sky.skyAmbient.z);
  glUniform3f(world.groundAmbient, content.sky.groundAmbient.x, content.sky.groundAmbient.y,
              content.sky.groundAmbient.z);
  glUniform3f(world.eye, v.eye.x, v.eye.y, v.eye.z);
  glUniform3f(world.fogColor, content.sky.horizon.x, content.sky.horizon.y, content.sky.horizon.z);
  glUniform1f(world.fogScale, fogScale);
  glUniform1f(world.twoSided, 0);
}

void WorldPass::throwCarShadows() { carShadows.update(content, blend_, veilAlpha(content.sky)); }

// The still world's picture for the map-like view `v`, made when first needed after a build.
bool WorldPass::mapFor(const View& v) {
  if (!MapBake::looksDown(v)) return false;
  if (!mapTried) {
    mapTried = true;
    if (const std::optional<View> b = map.begin(content, v)) {
      beginView(*b, map.framebuffer(), content.sky.horizon);
      for (const Piece& p : content.pieces)
        if (p.worldSpace && !p.translucent && visible(p) && inView(b->viewProj, p)) {
          drawPiece(p, Mat4{}, p.range, 0);
          map.drew(p.range.count);
        }
      glBindVertexArray(0);
      map.end();
    }
  }
  return map.made();
}

void WorldPass::draw(const View& v, GLuint fbo, Target target) {
  const bool useMap = target == Target::Picture && mapFor(v);
  const Color beyond = map.beyond();
  beginView(v, fbo, useMap ? Vec3{beyond.r, beyond.g, beyond.b} : content.sky.horizon);
  if (useMap) {
    // The still world under everything that moves.
    glDisable(GL_DEPTH_TEST);
    useWorld(0);
    setModel(map.quadModel());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, map.texture());
    glUniform4f(world.tint, 1, 1, 1, 1);
    glUniform1f(world.shine, 0);
    glUniform1f(world.emissive, 1);
    drawRange(content.mapQuad);
    glEnable(GL_DEPTH_TEST);
  }
  // Where this view's shadows can fall: -1 all over it, so no split.
  split = sun.reach().none() ? 0 : sun.reach().rects(v, splitRects);
  // Drawing nearly all of the view twice costs more than the read saves.
  if (split == 1 && splitRects[0].width * splitRects[0].height >= v.width * v.height * 4 / 5)
    split = -1;
  // Nearest first, so the depth test turns away most of what lies behind: the cars, the track,
  // then the ground. A car takes the map's read only where another caster's shadow can reach it.
  // On a map where a car is a few pixels long, its marker alone shows it.
  const float pixelsPerMetre = v.ortho ? static_cast<float>(v.height) / (2 * v.orthoSize) : 0;
  if (!v.ortho || pixelsPerMetre * kCarLength > kFewPixels) drawCars();
  drawPieces(v.viewProj, false, useMap);
  if (v.ortho) drawMarkers(v.orthoSize * 0.14f);

  if (!v.ortho) drawSky(v);

  // Skid marks on the road, then glassy volumes and smoke over everything solid.
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glUseProgram(effectProgram);
  worldNow = -1;
  glUniformMatrix4fv(fxViewProj, 1, GL_FALSE, v.viewProj.m);
  glUniform3f(fxRight, v.right.x, v.right.y, v.right.z);
  glUniform3f(fxUp, v.up.x, v.up.y, v.up.z);
  glUniform3f(fxEye, v.eye.x, v.eye.y, v.eye.z);
  glUniform3f(fxFogColor, content.sky.horizon.x, content.sky.horizon.y, content.sky.horizon.z);
  glUniform1f(fxFogScale, fogScale);
  glDisable(GL_CULL_FACE);
  towardEye(true);
  effects.drawSkids(fxSoft, v);
  // The cars' shadows over their marks, as the walls' are drawn over them next.
  if (!v.ortho) carShadows.draw(fxSoft);
  towardEye(false);
  glEnable(GL_CULL_FACE);

  glBindVertexArray(sceneVao);
  drawPieces(v.viewProj, true, useMap);

  if (target == Target::Screen) {
    glUseProgram(effectProgram);
    worldNow = -1;
    glDisable(GL_CULL_FACE);
    effects.drawSmoke(fxSoft);
    glEnable(GL_CULL_FACE);
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

}  // namespace drift::gfx
