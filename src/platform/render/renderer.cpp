#include "platform/render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/camera.h"
#include "core/runtime.h"
#include "core/text_label.h"
#include "core/ui.h"
#include "core/vehicle_system.h"
#include "platform/adservice/local_ad_service.h"
#include "platform/render/font.h"
#include "platform/render/gl_util.h"
#include "platform/render/map_bake.h"
#include "platform/render/math3d.h"
#include "platform/render/program_cache.h"
#include "platform/render/scene_content.h"
#include "platform/render/shaders.h"
#include "platform/render/texture_cache.h"
#include "platform/render/tire_effects.h"
#include "platform/render/ui_batch.h"
#include "platform/render/view.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace drift {

using namespace gfx;

namespace {

constexpr int kShadowSize = 1024;
constexpr float kShadowHalf = 30;    // m either side of the subject: 6 cm texels
constexpr float kShadowReach = 160;  // m from the subject back toward the sun
constexpr float kFogDensity = 1.0f / 420;
// Fog worked out at the corners of a face and spread over it is more than the true fog by at
// most a quarter of its longest edge squared in the squared distance: for edges up to this
// long, under a hundredth at our density. Faces with longer edges get their fog per pixel.
constexpr float kVertexFogEdge = 75;
// Each face bakes into half the atlas's rows and uses about 180 of them.
constexpr int kAtlasWidth = 1024, kAtlasHeight = 512;
constexpr int kFrameSamples = 30;        // frames the overlay averages over
constexpr int kPortionTriangles = 800;   // handed to a software rasterizer at a time
constexpr float kFarPixelsPerMetre = 4;  // from here on, a track piece's far version

const Vec3 kSunDir = normalized(Vec3{-0.45f, 0.80f, 0.40f});  // toward the sun
constexpr Vec3 kSunColor{1.00f, 0.95f, 0.86f};
constexpr Vec3 kSkyAmbient{0.42f, 0.50f, 0.62f};
constexpr Vec3 kGroundAmbient{0.30f, 0.28f, 0.24f};
constexpr Vec3 kHorizon{0.76f, 0.85f, 0.93f};
constexpr Vec3 kZenith{0.30f, 0.52f, 0.84f};

Color times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The world transform's scale: the object's own times its parents'.
Vec3 worldScale(SceneObject o) {
  Vec3 s{1, 1, 1};
  for (SceneObject p = o; p.present(); p = p.parent()) s = scaled(s, p.localScale());
  return s;
}

struct WorldLocations {
  GLint model, normalMat, viewProj, shadowMat, tex, shadowMap, tint, sunDir, sunColor, skyAmbient,
      groundAmbient, eye, fogColor, fogScale, shine, emissive, twoSided;
};

// The lit program comes in variants, each doing only what its faces need.
enum WorldVariant { kShadowed = 1, kPixelFog = 2, kWorldVariants = 4 };

}  // namespace

struct Renderer::State {
  std::string assetDir;
  bool ready = false, aniso = false, overlay = false;
  bool software = false;  // a rasterizer on the CPU: see drawRange
  int sinceFlush = 0;     // triangles drawn since the rasterizer was last handed work
  std::string glRenderer;
  int width = 0, height = 0;

  GLuint shadowProgram = 0, skyProgram = 0, effectProgram = 0, presentProgram = 0;
  std::array<GLuint, kWorldVariants> worldPrograms{};
  std::array<WorldLocations, kWorldVariants> worldLocations{};
  std::array<bool, kWorldVariants> worldFailed{};  // could not be made when first needed
  WorldLocations world{};                          // the variant in use
  int worldNow = -1;                               // which one, -1 when another program is in use
  GLint shadowModel = -1, shadowLightViewProj = -1;
  GLint skyInvViewProj = -1, skyHorizon = -1, skyZenith = -1, skySun = -1;
  GLint fxViewProj = -1, fxRight = -1, fxUp = -1, fxSoft = -1, fxEye = -1, fxFogColor = -1,
        fxFogScale = -1;
  GLint presentTex = -1;

  // Frames go straight to the window unless kept: then into this target, and copied over.
  bool keep = false;
  std::string keepError;  // why frames could not be kept
  GLuint frameFbo = 0, frameColor = 0, frameDepth = 0;
  int frameWidth = 0, frameHeight = 0;
  bool framed = false;  // a frame has been drawn since the target was made
  GLuint shadowFbo = 0, shadowTexture = 0;
  Mat4 shadowMatrix, lightViewProj;
  float fogScale = 0;  // the view's being drawn
  View viewNow;        // the view being drawn

  GLuint sceneVao = 0, sceneVbo = 0, sceneIbo = 0, emptyVao = 0;
  SceneContent content;
  MapBake map;
  bool mapTried = false;  // since the scene was built
  std::vector<const CarSnapshot*> cars, carsNow;
  std::uint64_t builtSerial = 0;
  const Runtime* builtFor = nullptr;  // serials count per runtime
  bool built = false;

  ProgramCache programs;
  TextureCache textures;
  GlyphAtlas atlas;
  Font regular, bold;
  FaceBake fontBake;
  GLuint atlasTexture = 0;
  UiBatch ui;
  TireEffects effects;

  const LocalAdService* ads = nullptr;
  const VehicleSystem* vehicles = nullptr;
  std::optional<Rect> adClose;
  Renderer::Stats stats;

  std::chrono::steady_clock::time_point lastFrame{};
  bool haveLastFrame = false;
  float frameMs[kFrameSamples] = {};
  int frameIndex = 0, frameSamples = 0;

  // Render textures drawn since the scene was built (a few at most; past these, every frame).
  std::array<const Texture*, 8> drawn{};
  int drawnCount = 0;
  std::uint32_t frameNumber = 0;
  bool drawnSinceBuild(const Texture* t) {
    for (int i = 0; i < drawnCount; ++i)
      if (drawn[static_cast<std::size_t>(i)] == t) return true;
    if (drawnCount < static_cast<int>(drawn.size()))
      drawn[static_cast<std::size_t>(drawnCount++)] = t;
    return false;
  }

  bool initGl(std::string& error);
  void release();
  void ensureFrameTarget();
  void build(Runtime& rt);
  void upload();
  void feedEffects(float dt);
  Vec3 shadowFocus(Runtime& rt, const View& main) const;
  void shadowPass(Vec3 focus);
  enum class Pass { Screen, Picture };  // the window's view, or a camera's render texture
  void beginView(const View& v, GLuint fbo, Vec3 background);
  bool mapFor(const View& v);
  void drawWorld(const View& v, GLuint fbo, Pass pass);
  bool buildWorld(int variant, std::string& error);
  void useWorld(int variant);
  void viewUniforms();
  int variantFor(const Piece& p, const Mat4& model) const;
  void drawPiece(const Piece& p, const Mat4& model, Range range, int variant);
  Range rangeFor(const Piece& p) const;
  void drawPieces(const Mat4& viewProj, bool translucent, bool movingOnly);
  void drawCars(bool shadow);
  void drawMarkers(float size);
  void setModel(const Mat4& model, bool shadow);
  void drawRange(Range r);
  void drawGui(Runtime& rt);
  void drawUi(Runtime& rt);
  void drawAds();
  void drawOverlay();
  void present();
};

bool Renderer::softwareRenderer(std::string_view name) {
  return name.find("llvmpipe") != std::string_view::npos ||
         name.find("SwiftShader") != std::string_view::npos;
}

bool Renderer::anisotropyAllowed(std::string_view name) { return !softwareRenderer(name); }

Renderer::Renderer(std::string assetDir) : s_(std::make_unique<State>()) {
  s_->assetDir = std::move(assetDir);
  s_->cars.reserve(64);
  s_->carsNow.reserve(64);
}

Renderer::~Renderer() = default;

bool Renderer::ready() const { return s_->ready; }
const std::string& Renderer::glRenderer() const { return s_->glRenderer; }
bool Renderer::anisotropic() const { return s_->aniso; }
int Renderer::width() const { return s_->width; }
int Renderer::height() const { return s_->height; }
void Renderer::setAds(const LocalAdService* ads) { s_->ads = ads; }
void Renderer::setVehicles(const VehicleSystem* vehicles) { s_->vehicles = vehicles; }
void Renderer::toggleFrameTimeOverlay() { s_->overlay = !s_->overlay; }
void Renderer::setProgramCache(std::string folder) {
  s_->programs = ProgramCache(std::move(folder));
}
int Renderer::programsLoaded() const { return s_->programs.loaded(); }
int Renderer::programsSaved() const { return s_->programs.saved(); }
void Renderer::keepFrames(bool keep) {
  if (keep != s_->keep) s_->framed = false;
  s_->keep = keep;
}
bool Renderer::frameTimeOverlay() const { return s_->overlay; }
std::optional<Rect> Renderer::adCloseRect() const { return s_->adClose; }
Renderer::Stats Renderer::stats() const { return s_->stats; }

void Renderer::setViewport(int w, int h) {
  s_->width = w > 0 ? w : 1;
  s_->height = h > 0 ? h : 1;
}

void Renderer::prepare() {
  State& s = *s_;
  if (s.ready || s.fontBake.started()) return;
  s.atlas.width = kAtlasWidth;
  s.atlas.height = kAtlasHeight;
  // Each face gets half the rows.
  s.fontBake.start(s.atlas, {FaceBake::Face{s.assetDir + "/fonts/DejaVuSans.ttf", &s.regular, 0,
                                            kAtlasHeight / 2},
                             FaceBake::Face{s.assetDir + "/fonts/DejaVuSans-Bold.ttf", &s.bold,
                                            kAtlasHeight / 2, kAtlasHeight}});
}

bool Renderer::init(std::string& error) {
  if (s_->ready) return true;
  prepare();
  const GLubyte* name = glGetString(GL_RENDERER);
  if (!name) {
    error = "no current GL context";
    return false;
  }
  s_->glRenderer = reinterpret_cast<const char*>(name);
  const GLubyte* version = glGetString(GL_VERSION);
  s_->programs.setDriver(s_->glRenderer + "\n" +
                         (version ? reinterpret_cast<const char*>(version) : ""));
  s_->aniso = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") &&
              anisotropyAllowed(s_->glRenderer);
  s_->software = softwareRenderer(s_->glRenderer);
  if (s_->width == 0) {
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    setViewport(vp[2], vp[3]);
  }
  if (!s_->initGl(error)) {
    s_->release();
    return false;
  }
  s_->ready = true;
  return true;
}

void Renderer::shutdown() {
  if (!s_->ready) return;
  s_->release();
  s_->ready = false;
}

bool Renderer::State::buildWorld(int variant, std::string& error) {
  std::string head = "#version 300 es\n";
  if (variant & kShadowed) head += "#define SHADOW 1\n";
  if (variant & kPixelFog) head += "#define PIXEL_FOG 1\n";
  const std::string vertex = head + shaders::kWorldVertex;
  const std::string fragment = head + shaders::kWorldFragment;
  const GLuint p = buildProgram("world", vertex.c_str(), fragment.c_str(), error, &programs);
  if (!p) return false;
  auto at = [p](const char* n) { return glGetUniformLocation(p, n); };
  worldPrograms[static_cast<std::size_t>(variant)] = p;
  worldLocations[static_cast<std::size_t>(variant)] = {
      at("u_model"),    at("u_normalMat"),  at("u_viewProj"),      at("u_shadowMat"),
      at("u_tex"),      at("u_shadowMap"),  at("u_tint"),          at("u_sunDir"),
      at("u_sunColor"), at("u_skyAmbient"), at("u_groundAmbient"), at("u_eye"),
      at("u_fogColor"), at("u_fogScale"),   at("u_shine"),         at("u_emissive"),
      at("u_twoSided")};
  return true;
}

bool Renderer::State::initGl(std::string& error) {
  // Shadow and fog per pixel together is only for a huge face next to the car, which no track
  // has: that one is made if ever drawn with.
  for (int v = 0; v < kWorldVariants; ++v)
    if (v != (kShadowed | kPixelFog) && !buildWorld(v, error)) return false;
  shadowProgram =
      buildProgram("shadow", shaders::kShadowVertex, shaders::kShadowFragment, error, &programs);
  if (!shadowProgram) return false;
  skyProgram = buildProgram("sky", shaders::kSkyVertex, shaders::kSkyFragment, error, &programs);
  if (!skyProgram) return false;
  effectProgram =
      buildProgram("effect", shaders::kEffectVertex, shaders::kEffectFragment, error, &programs);
  if (!effectProgram) return false;

  auto at = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
  shadowModel = at(shadowProgram, "u_model");
  shadowLightViewProj = at(shadowProgram, "u_lightViewProj");
  skyInvViewProj = at(skyProgram, "u_invViewProj");
  skyHorizon = at(skyProgram, "u_horizon");
  skyZenith = at(skyProgram, "u_zenith");
  skySun = at(skyProgram, "u_sunDir");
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
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(32));
  glBindVertexArray(0);

  // The sun's depth map, read with hardware comparison. 16 bits are 5 mm steps over the depth
  // it spans, finer than its 6 cm texels need; 24 would take twice the memory.
  glGenTextures(1, &shadowTexture);
  glBindTexture(GL_TEXTURE_2D, shadowTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kShadowSize, kShadowSize, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    error = "the shadow map framebuffer is incomplete";
    return false;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  if (!textures.init(assetDir, aniso, error)) return false;

  // Both faces share one distance-field atlas, baked since prepare().
  if (!fontBake.finish(error)) return false;
  glGenTextures(1, &atlasTexture);
  glBindTexture(GL_TEXTURE_2D, atlasTexture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasWidth, kAtlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
               atlas.pixels.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  atlas.pixels.clear();
  atlas.pixels.shrink_to_fit();

  if (!ui.init(atlasTexture, &programs, error)) return false;
  if (!effects.init(error)) return false;
  ensureFrameTarget();
  if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
    error = "GL error " + std::to_string(e) + " while setting up the renderer";
    return false;
  }
  return true;
}

void Renderer::State::release() {
  ui.release();
  effects.release();
  textures.release();
  const GLuint programs[] = {shadowProgram, skyProgram, effectProgram, presentProgram};
  for (GLuint p : programs)
    if (p) glDeleteProgram(p);
  shadowProgram = skyProgram = effectProgram = presentProgram = 0;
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
  const GLuint tex[] = {shadowTexture, atlasTexture, frameColor};
  glDeleteTextures(3, tex);
  shadowTexture = atlasTexture = frameColor = 0;
  glDeleteRenderbuffers(1, &frameDepth);
  const GLuint fbos[] = {shadowFbo, frameFbo};
  glDeleteFramebuffers(2, fbos);
  frameDepth = shadowFbo = frameFbo = 0;
  frameWidth = frameHeight = 0;
  map.clear();
  mapTried = false;
  built = false;
}

void Renderer::State::ensureFrameTarget() {
  if (!keep || (frameFbo && frameWidth == width && frameHeight == height)) return;
  // Only kept frames are copied to the window, so only they need the copy's program.
  if (!presentProgram) {
    presentProgram = buildProgram("present", shaders::kPresentVertex, shaders::kPresentFragment,
                                  keepError, &programs);
    if (!presentProgram) {
      keep = false;
      return;
    }
    presentTex = glGetUniformLocation(presentProgram, "u_tex");
  }
  if (!frameFbo) {
    glGenFramebuffers(1, &frameFbo);
    glGenTextures(1, &frameColor);
    glGenRenderbuffers(1, &frameDepth);
  }
  frameWidth = width;
  frameHeight = height;
  framed = false;
  makeColorTarget(frameFbo, frameColor, frameDepth, width, height, GL_NEAREST,
                  GL_DEPTH_COMPONENT24);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// ---------------------------------------------------------------------------------------------
// Scene content

void Renderer::State::build(Runtime& rt) {
  buildSceneContent(rt, cars, content);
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
  builtSerial = rt.sceneSerial();
  builtFor = &rt;
  drawnCount = 0;
  frameNumber = 0;
  map.clear();
  mapTried = false;
  built = true;
}

void Renderer::State::upload() {
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, sceneVbo);
  glBufferData(GL_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(content.mesh.vertices.size() * sizeof(Vertex)),
               content.mesh.vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, sceneIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(content.mesh.indices.size() * sizeof(std::uint32_t)),
               content.mesh.indices.data(), GL_STATIC_DRAW);
  // The GPU has it now; keep only the piece list.
  content.mesh.vertices = {};
  content.mesh.indices = {};
}

void Renderer::State::feedEffects(float dt) {
  for (const CarPiece& cp : content.cars) {
    if (cp.slot < 0) continue;
    const CarSnapshot* c = cp.object.activeInHierarchy() ? cp.car : nullptr;
    for (int i = 0; i < CarSnapshot::kWheels; ++i) {
      TireEffects::Sample s;
      if (c) {
        const WheelSnapshot& w = c->wheels[static_cast<std::size_t>(i)];
        s.contact = w.contact;
        s.point = w.point;
        s.normal = w.normal;
        s.combinedSlip = w.combinedSlip;
        s.slidingSpeed = w.slidingSpeed;
      }
      effects.wheel(cp.slot * 4 + i, s, dt);
    }
  }
  effects.update(dt);
}

// ---------------------------------------------------------------------------------------------
// 3D passes

void Renderer::State::drawRange(Range r) {
  if (r.empty()) return;
  glDrawElements(
      GL_TRIANGLES, static_cast<GLsizei>(r.count), GL_UNSIGNED_INT,
      reinterpret_cast<void*>(static_cast<std::uintptr_t>(r.first) * sizeof(std::uint32_t)));
  // A software rasterizer fills no pixel of a view until it is handed the view's triangles,
  // and setting them up takes as long as filling them: handed them a portion at a time, it
  // fills one while the next is set up. A tiling GPU would rather have the view whole.
  if (!software) return;
  sinceFlush += static_cast<int>(r.count / 3);
  if (sinceFlush >= kPortionTriangles) {
    glFlush();
    sinceFlush = 0;
  }
}

void Renderer::State::setModel(const Mat4& model, bool shadow) {
  if (shadow) {
    glUniformMatrix4fv(shadowModel, 1, GL_FALSE, model.m);
    return;
  }
  glUniformMatrix4fv(world.model, 1, GL_FALSE, model.m);
  const Mat3 n = normalMatrix(model);
  glUniformMatrix3fv(world.normalMat, 1, GL_FALSE, n.m);
}

namespace {
bool visible(const Piece& p) {
  // A piece of no object (the plaza floor) always shows.
  return p.object.graph() == nullptr || p.object.activeInHierarchy();
}
Mat4 pieceModel(const Piece& p) {
  if (p.worldSpace) return Mat4{};
  return trs(p.object.position(), p.object.rotation(), worldScale(p.object)) * p.local;
}
constexpr unsigned kBeyondXY = 15;  // of beyondSides(): the view's four edges
unsigned beyondSides(const Mat4& clip, const Piece& p) {
  return gfx::beyondSides(clip, p.low, p.high);
}
// Whether any of the piece's box may show through `clip`.
bool inView(const Mat4& clip, const Piece& p) { return beyondSides(clip, p) == 0; }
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
         a.shine == b.shine && a.emissive == b.emissive;
}
}  // namespace

void Renderer::State::useWorld(int variant) {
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

int Renderer::State::variantFor(const Piece& p, const Mat4& model) const {
  int v = 0;
  // Wholly beside the shadow map, a face reads the map's clear border: lit, with no read.
  if (!(beyondSides(p.worldSpace ? lightViewProj : lightViewProj * model, p) & kBeyondXY))
    v |= kShadowed;
  if (fogScale > 0 && p.longestEdge * (p.worldSpace ? 1 : largestScale(model)) > kVertexFogEdge)
    v |= kPixelFog;
  return v;
}

void Renderer::State::drawPiece(const Piece& p, const Mat4& model, Range range, int variant) {
  useWorld(variant);
  setModel(model, false);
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
  drawRange(range);
  if (p.twoSided) glEnable(GL_CULL_FACE);
}

// What of a track piece the view draws: nothing where its thinnest parts would be under half a
// pixel wide, its far version where a metre is only a few pixels, else all of it.
Range Renderer::State::rangeFor(const Piece& p) const {
  if (!p.worldSpace || (p.far.empty() && p.width <= 0)) return p.range;
  const float perMetre = pixelsPerMetre(viewNow, p.low, p.high);
  if (p.width > 0 && p.width * perMetre < 0.5f) return {};
  if (!p.far.empty() && perMetre < kFarPixelsPerMetre) return p.far;
  return p.range;
}

void Renderer::State::drawPieces(const Mat4& viewProj, bool translucent, bool movingOnly) {
  // Visible track chunks next to each other in the mesh, of one look and one variant, go in
  // one draw.
  const Piece* run = nullptr;
  Mat4 runModel;
  Range runRange;
  int runVariant = 0;
  for (const Piece& p : content.pieces) {
    if (p.translucent != translucent || !visible(p) || (movingOnly && p.worldSpace)) continue;
    const Mat4 model = pieceModel(p);
    if (!inView(p.worldSpace ? viewProj : viewProj * model, p)) continue;
    const Range range = rangeFor(p);
    if (range.empty()) continue;
    const int variant = variantFor(p, model);
    if (run && p.worldSpace && run->worldSpace && sameLook(*run, p) && variant == runVariant &&
        runRange.first + runRange.count == range.first) {
      runRange.count += range.count;
      continue;
    }
    if (run) drawPiece(*run, runModel, runRange, runVariant);
    run = &p;
    runModel = model;
    runRange = range;
    runVariant = variant;
  }
  if (run) drawPiece(*run, runModel, runRange, runVariant);
}

void Renderer::State::drawCars(bool shadow) {
  for (const CarPiece& cp : content.cars) {
    if (!cp.object.activeInHierarchy()) continue;
    const CarSnapshot* c = cp.car;
    if (!c) continue;
    const Mat4 body = trs(cp.object.position(), cp.object.rotation(), {1, 1, 1});
    auto paint = [&](const Material* m, Color fallback, float shine) {
      if (shadow) return;
      const Texture* t = m ? m->mainTexture() : nullptr;
      const Color tint = m ? times(TextureCache::tint(t), m->color) : fallback;
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, t ? textures.sample(t) : textures.white());
      glUniform4f(world.tint, tint.r, tint.g, tint.b, tint.a);
      glUniform1f(world.shine, shine);
      glUniform1f(world.emissive, 0);
    };
    auto trim = [&](float shine) {
      if (shadow) return;
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, textures.white());
      glUniform4f(world.tint, 1, 1, 1, 1);
      glUniform1f(world.shine, shine);
      glUniform1f(world.emissive, 0);
    };
    setModel(body, shadow);
    paint(cp.body, palette::kDefaultPaint, 0.6f);
    drawRange(cp.paint);
    trim(0.8f);
    drawRange(cp.trim);
    for (const WheelSnapshot& w : c->wheels) {
      const float suspension = w.suspensionLength > 0 ? w.suspensionLength : c->restLength;
      const Vec3 centre = w.hardpoint - Vec3{0, suspension, 0};
      // Steer about the car's up axis, then roll about the axle.
      const Quat turn = Quat::axisAngle({0, 1, 0}, degrees(w.steerAngle)) *
                        Quat::axisAngle({1, 0, 0}, degrees(w.spinAngle));
      setModel(body * translation(centre) * rotation(turn), shadow);
      trim(0.05f);
      drawRange(cp.tire);
      paint(cp.rims, palette::kDefaultRim, 0.7f);
      drawRange(cp.rim);
    }
  }
}

// On a map from above a car is a few pixels long; an arrow in its paint, heading its way and
// drawn over everything at its place, shows where it is.
void Renderer::State::drawMarkers(float size) {
  useWorld(kShadowed);
  glUniform1f(world.shine, 0);
  glUniform1f(world.emissive, 1);
  glUniform1f(world.twoSided, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, textures.white());
  for (const CarPiece& cp : content.cars) {
    if (!cp.object.activeInHierarchy()) continue;
    const Vec3 f = cp.object.rotation() * Vec3{0, 0, 1};
    const Quat yaw = Quat::axisAngle({0, 1, 0}, degrees(std::atan2(f.x, f.z)));
    const Vec3 at = cp.object.position();
    const Texture* t = cp.body ? cp.body->mainTexture() : nullptr;
    const Color paint =
        cp.body ? times(TextureCache::tint(t), cp.body->color) : palette::kDefaultPaint;
    setModel(trs(at + Vec3{0, 3, 0}, yaw, {size * 1.35f, 1, size * 1.35f}), false);
    glUniform4f(world.tint, 1, 1, 1, 1);
    drawRange(content.marker);
    setModel(trs(at + Vec3{0, 3.5f, 0}, yaw, {size, 1, size}), false);
    glUniform4f(world.tint, paint.r, paint.g, paint.b, 1);
    drawRange(content.marker);
  }
}

Vec3 Renderer::State::shadowFocus(Runtime& rt, const View& main) const {
  const SceneObject player = rt.graph().findWithTag("Player");
  if (player.activeInHierarchy()) return player.position();
  // Where the camera looks at the ground, not too far ahead.
  const float ground = content.groundY;
  float t = 25;
  if (main.forward.y < -0.05f) t = clamp((ground - main.eye.y) / main.forward.y, 0.0f, 60.0f);
  return main.eye + main.forward * t;
}

void Renderer::State::shadowPass(Vec3 focus) {
  const Quat q = Quat::lookRotation(kSunDir * -1.0f);
  Mat4 view = viewMatrix(focus + kSunDir * kShadowReach, q);
  // Snap to whole texels, so shadows do not crawl as the subject moves.
  const float texel = 2 * kShadowHalf / kShadowSize;
  const Vec3 f = transformPoint(view, focus);
  const Vec3 snap{std::floor(f.x / texel) * texel - f.x, std::floor(f.y / texel) * texel - f.y, 0};
  view = translation(snap) * view;
  lightViewProj = orthographic(kShadowHalf, kShadowHalf, 1, kShadowReach * 2) * view;
  Mat4 bias = scaling({0.5f, 0.5f, 0.5f});
  bias = translation({0.5f, 0.5f, 0.5f}) * bias;
  shadowMatrix = bias * lightViewProj;

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  sinceFlush = 0;  // a new target hands the last one over
  glViewport(0, 0, kShadowSize, kShadowSize);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  // The border texels stay clear, so whatever reads past the map's edge reads it lit.
  glEnable(GL_SCISSOR_TEST);
  glScissor(1, 1, kShadowSize - 2, kShadowSize - 2);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);  // thin parts (the wing, the banner) cast from both sides
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  glUseProgram(shadowProgram);
  glUniformMatrix4fv(shadowLightViewProj, 1, GL_FALSE, lightViewProj.m);
  glBindVertexArray(sceneVao);
  drawCars(true);
  // Only what stands in the box the map covers; neighbouring track chunks go in one draw.
  Range run;
  for (const Piece& p : content.pieces) {
    if (!p.castsShadow || p.translucent || !visible(p)) continue;
    const Mat4 model = pieceModel(p);
    if (!inView(p.worldSpace ? lightViewProj : lightViewProj * model, p)) continue;
    if (p.worldSpace && run.first + run.count == p.range.first && !run.empty()) {
      run.count += p.range.count;
      continue;
    }
    drawRange(run);
    run = {};
    setModel(model, true);
    if (p.worldSpace)
      run = p.range;
    else
      drawRange(p.range);
  }
  drawRange(run);
  glBindVertexArray(0);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_CULL_FACE);
}

void Renderer::State::beginView(const View& v, GLuint fbo, Vec3 background) {
  // The shadow pass and the UI bind programs of their own between views.
  worldNow = -1;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  sinceFlush = 0;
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

  const float fog = v.ortho ? 0.0f : kFogDensity;
  fogScale = fog * fog * 1.44269504f;  // exp(-x) is exp2(-x log2 e)
  viewNow = v;
  for (int variant = kWorldVariants - 1; variant >= 0; --variant)
    if (worldPrograms[static_cast<std::size_t>(variant)]) {
      useWorld(variant);
      viewUniforms();
    }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTexture);
  glBindVertexArray(sceneVao);
}

// The view's share of the lit program in use.
void Renderer::State::viewUniforms() {
  const View& v = viewNow;
  glUniformMatrix4fv(world.viewProj, 1, GL_FALSE, v.viewProj.m);
  glUniformMatrix4fv(world.shadowMat, 1, GL_FALSE, shadowMatrix.m);
  glUniform1i(world.tex, 0);
  glUniform1i(world.shadowMap, 1);
  glUniform3f(world.sunDir, kSunDir.x, kSunDir.y, kSunDir.z);
  glUniform3f(world.sunColor, kSunColor.x, kSunColor.y, kSunColor.z);
  glUniform3f(world.skyAmbient, kSkyAmbient.x, kSkyAmbient.y, kSkyAmbient.z);
  glUniform3f(world.groundAmbient, kGroundAmbient.x, kGroundAmbient.y, kGroundAmbient.z);
  glUniform3f(world.eye, v.eye.x, v.eye.y, v.eye.z);
  glUniform3f(world.fogColor, kHorizon.x, kHorizon.y, kHorizon.z);
  glUniform1f(world.fogScale, fogScale);
  glUniform1f(world.twoSided, 0);
}

// The still world's picture for the map-like view `v`, made when first needed after a build.
bool Renderer::State::mapFor(const View& v) {
  if (!MapBake::looksDown(v)) return false;
  if (!mapTried) {
    mapTried = true;
    if (const std::optional<View> b = map.begin(content, v)) {
      beginView(*b, map.framebuffer(), kHorizon);
      for (const Piece& p : content.pieces)
        if (p.worldSpace && !p.translucent && visible(p) && inView(b->viewProj, p))
          drawPiece(p, Mat4{}, p.range, 0);
      glBindVertexArray(0);
      map.end();
    }
  }
  return map.made();
}

void Renderer::State::drawWorld(const View& v, GLuint fbo, Pass pass) {
  const bool useMap = pass == Pass::Picture && mapFor(v);
  const Color beyond = map.beyond();
  beginView(v, fbo, useMap ? Vec3{beyond.r, beyond.g, beyond.b} : kHorizon);
  if (useMap) {
    // The still world under everything that moves.
    glDisable(GL_DEPTH_TEST);
    useWorld(0);
    setModel(map.quadModel(), false);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, map.texture());
    glUniform4f(world.tint, 1, 1, 1, 1);
    glUniform1f(world.shine, 0);
    glUniform1f(world.emissive, 1);
    drawRange(content.mapQuad);
    glEnable(GL_DEPTH_TEST);
  }
  // Nearest first, so the depth test turns away most of what lies behind: the cars, the track,
  // then the ground. The cars are small and near the camera: shadowed, fog per vertex.
  useWorld(kShadowed);
  drawCars(false);
  drawPieces(v.viewProj, false, useMap);
  if (v.ortho) drawMarkers(v.orthoSize * 0.14f);

  // The sky, only where nothing stands.
  if (!v.ortho) {
    glUseProgram(skyProgram);
    const Mat4 inv = inverted(v.viewProj);
    glUniformMatrix4fv(skyInvViewProj, 1, GL_FALSE, inv.m);
    glUniform3f(skyHorizon, kHorizon.x, kHorizon.y, kHorizon.z);
    glUniform3f(skyZenith, kZenith.x, kZenith.y, kZenith.z);
    glUniform3f(skySun, kSunDir.x, kSunDir.y, kSunDir.z);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    worldNow = -1;
  }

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
  glUniform3f(fxFogColor, kHorizon.x, kHorizon.y, kHorizon.z);
  glUniform1f(fxFogScale, fogScale);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -2.0f);
  effects.drawSkids(fxSoft, v);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_CULL_FACE);

  glBindVertexArray(sceneVao);
  drawPieces(v.viewProj, true, useMap);

  if (pass == Pass::Screen) {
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

// ---------------------------------------------------------------------------------------------
// Screen-space passes

void Renderer::State::drawGui(Runtime& rt) {
  const Gui& gui = rt.gui();
  for (std::size_t i = 0; i < gui.drawCallCount(); ++i) {
    const Gui::DrawCall& call = gui.drawCall(i);
    const Texture* t = call.texture;
    if (!t && call.material) t = call.material->mainTexture();
    Color tint = TextureCache::tint(t);
    if (call.material) tint = times(tint, call.material->color);
    // A camera's picture has GL's bottom-first rows.
    ui.image(call.rect, textures.sample(t), tint, t && t->renderTarget);
  }
}

void Renderer::State::drawUi(Runtime& rt) {
  const SceneGraph& graph = rt.graph();
  const float scale = static_cast<float>(height) / UIRect::kReferenceHeight;
  for (std::uint32_t index : graph.order()) {
    const SceneObject o = graph.handle(index);
    const UIRect* rect = o.get<UIRect>();
    if (!rect || !o.activeInHierarchy()) continue;
    const Rect r = rect->screenRect(width, height);
    if (const UIImage* image = o.get<UIImage>()) {
      if (image->texture) {
        const Texture* t = image->texture;
        ui.image(r, textures.sample(t), times(TextureCache::tint(t), image->color),
                 t->renderTarget);
      } else {
        ui.rect(r, image->color);
      }
    } else if (o.get<UIButton>() || o.get<UIDriveControl>()) {
      // A control with no image of its own still shows where it is.
      ui.rect(r, {0.10f, 0.12f, 0.16f, 0.55f});
      ui.frame(r, std::fmax(1.0f, 2 * scale), {1, 1, 1, 0.6f});
    }
    if (const UIButton* button = o.get<UIButton>(); button && button->focused)
      ui.frame(r, std::fmax(2.0f, 4 * scale), {1.0f, 0.85f, 0.2f, 1});  // chosen by key or pad
    if (const TextLabel* label = o.get<TextLabel>()) {
      const HAlign align = label->align == TextLabel::Align::Left    ? HAlign::Left
                           : label->align == TextLabel::Align::Right ? HAlign::Right
                                                                     : HAlign::Center;
      ui.text(bold, label->text(), r, label->fontSize * scale, align, VAlign::Middle,
              {label->r, label->g, label->b, label->a}, true, true);
    }
  }
}

void Renderer::State::drawAds() {
  adClose.reset();
  if (!ads) return;
  const float scale = static_cast<float>(height) / UIRect::kReferenceHeight;
  if (const std::optional<AdRect> b = ads->bannerRect(width, height)) {
    const Rect r{static_cast<float>(b->x), static_cast<float>(b->y), static_cast<float>(b->w),
                 static_cast<float>(b->h)};
    const float shade = kBannerShade;
    ui.rect(r, {shade, shade, shade, 1});
    ui.frame(r, 1, {0.55f, 0.55f, 0.58f, 1});
    const float badge = r.height * 0.5f;
    const Rect tag{r.x + r.height * 0.2f, r.y + (r.height - badge) * 0.5f, badge * 1.3f, badge};
    ui.rect(tag, {0.98f, 0.76f, 0.12f, 1});
    ui.text(bold, "Ad", tag, badge * 0.7f, HAlign::Center, VAlign::Middle, {0.1f, 0.1f, 0.1f, 1},
            false, false);
    const std::size_t i = *ads->bannerOnTop();
    const Rect body{tag.x + tag.width + 6, r.y, r.x + r.width - (tag.x + tag.width + 12), r.height};
    ui.text(regular, ads->records()[i].unit, body, r.height * 0.34f, HAlign::Center, VAlign::Middle,
            {0.25f, 0.27f, 0.32f, 1}, false, false);
  }
  if (const std::optional<std::size_t> top = ads->fullScreenOnTop()) {
    const AdRecord& record = ads->records()[*top];
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    ui.rect({0, 0, w, h}, {kFullScreenBlue[0], kFullScreenBlue[1], kFullScreenBlue[2], 1});
    const bool rewarded = std::strcmp(record.kind, "rewarded") == 0;
    ui.text(bold, rewarded ? "Rewarded ad" : "Advertisement", {0, h * 0.30f, w, h * 0.16f},
            56 * scale, HAlign::Center, VAlign::Middle, {1, 1, 1, 1}, false, true);
    ui.text(regular, record.unit, {0, h * 0.46f, w, h * 0.08f}, 26 * scale, HAlign::Center,
            VAlign::Middle, {0.75f, 0.80f, 0.90f, 1}, false, true);
    if (rewarded)
      ui.text(regular, "Watch to the end for a reward", {0, h * 0.56f, w, h * 0.08f}, 24 * scale,
              HAlign::Center, VAlign::Middle, {0.98f, 0.80f, 0.25f, 1}, false, true);
    const float side = std::fmax(32.0f, 56 * scale), margin = 16 * scale;
    const Rect close{w - side - margin, margin, side, side};
    ui.rect(close, {0.85f, 0.86f, 0.90f, 1});
    ui.frame(close, std::fmax(1.0f, 2 * scale), {0.3f, 0.3f, 0.35f, 1});
    ui.text(bold, "X", close, side * 0.6f, HAlign::Center, VAlign::Middle, {0.1f, 0.1f, 0.12f, 1},
            false, false);
    adClose = close;
  }
}

void Renderer::State::drawOverlay() {
  if (!overlay || frameSamples == 0) return;
  float total = 0;
  for (int i = 0; i < frameSamples; ++i) total += frameMs[i];
  const float ms = total / static_cast<float>(frameSamples);
  char text[32];
  // snprintf, as the web's standard library has no floating-point to_chars.
  char* end = text + std::min(std::snprintf(text, 16, "%.1f", ms), 15);
  const char suffix[] = " ms/frame";
  std::memcpy(end, suffix, sizeof(suffix) - 1);
  end += sizeof(suffix) - 1;
  const float scale = static_cast<float>(height) / UIRect::kReferenceHeight;
  // A thin strip along the very top edge, above where the game's labels start.
  const Rect box{static_cast<float>(width) - 150 * scale, 2 * scale, 146 * scale, 22 * scale};
  ui.rect(box, {0, 0, 0, 0.55f});
  ui.text(regular, std::string_view(text, static_cast<std::size_t>(end - text)), box, 15 * scale,
          HAlign::Center, VAlign::Middle, {0.6f, 1.0f, 0.6f, 1}, false, false);
}

void Renderer::State::present() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(presentProgram);
  glUniform1i(presentTex, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, frameColor);
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
}

// ---------------------------------------------------------------------------------------------
// The frame

void Renderer::run(Runtime& rt) {
  State& s = *s_;
  if (!s.ready) {
    rt.gui().setScreenSize(s.width, s.height);
    rt.runGuiPass();
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (s.haveLastFrame) {
    s.frameMs[s.frameIndex] = std::chrono::duration<float, std::milli>(now - s.lastFrame).count();
    s.frameIndex = (s.frameIndex + 1) % kFrameSamples;
    if (s.frameSamples < kFrameSamples) ++s.frameSamples;
  }
  s.lastFrame = now;
  s.haveLastFrame = true;
  s.ensureFrameTarget();

  // 1. Content, when the scene or its cars changed.
  listCars(rt, s.vehicles, s.carsNow);
  if (!s.built || s.builtFor != &rt || s.builtSerial != rt.sceneSerial() || s.carsNow != s.cars) {
    s.cars = s.carsNow;
    s.build(rt);
  }
  // 2. Tire effects.
  s.feedEffects(rt.clock().deltaTime());

  // The main camera, and the render-target cameras.
  const SceneGraph& graph = rt.graph();
  const Camera* mainCamera = nullptr;
  for (std::uint32_t index : graph.order()) {
    const SceneObject o = graph.handle(index);
    const Camera* c = o.get<Camera>();
    if (!c || c->renderTarget || !o.activeInHierarchy()) continue;
    if (!mainCamera || c->depth > mainCamera->depth) mainCamera = c;
  }
  View main;
  if (mainCamera) {
    main = makeView(mainCamera->object().position(), mainCamera->object().rotation(), mainCamera,
                    s.width, s.height);
  } else {
    const Vec3 eye{0, 12, -28};
    main = makeView(eye, Quat::lookRotation(Vec3{} - eye), nullptr, s.width, s.height);
  }

  // 3. Shadows.
  s.shadowPass(s.shadowFocus(rt, main));
  // 4. Render textures.
  // A camera's picture is redrawn every other frame: a map or a preview at half the rate does
  // not show, and every other frame saves the pass. A picture not drawn yet is drawn at once.
  const bool refresh = s.frameNumber++ % 2 == 0;
  int targets = 0;
  for (std::uint32_t index : graph.order()) {
    const SceneObject o = graph.handle(index);
    const Camera* c = o.get<Camera>();
    if (!c || !c->renderTarget || !c->renderTarget->renderTarget || !o.activeInHierarchy())
      continue;
    const TextureCache::Target* target = s.textures.target(c->renderTarget);
    if (!target) continue;
    ++targets;
    if (s.drawnSinceBuild(c->renderTarget) && !refresh) continue;
    s.drawWorld(makeView(o.position(), o.rotation(), c, target->width, target->height), target->fbo,
                State::Pass::Picture);
  }
  // 5. The screen.
  const GLuint screen = s.keep ? s.frameFbo : 0;
  s.drawWorld(main, screen, State::Pass::Screen);

  // 6. GUI pass, UI, ads, overlay.
  rt.gui().setScreenSize(s.width, s.height);
  rt.runGuiPass();
  s.ui.begin(s.width, s.height);
  s.drawGui(rt);
  s.drawUi(rt);
  s.drawAds();
  s.drawOverlay();
  glBindFramebuffer(GL_FRAMEBUFFER, screen);
  glViewport(0, 0, s.width, s.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  s.stats.uiQuads = s.ui.quadCount();
  s.ui.flush();
  glDisable(GL_BLEND);
  s.stats.pieces = static_cast<int>(s.content.pieces.size());
  s.stats.cars = static_cast<int>(s.content.cars.size());
  s.stats.skidSegments = s.effects.segmentCount();
  s.stats.smokePuffs = s.effects.liveParticles();
  s.stats.renderTargets = targets;

  // 7. To the window, when the frame was kept aside.
  if (s.keep) s.present();
  s.framed = true;
}

bool Renderer::readPixels(std::vector<std::uint8_t>& rgba, int& w, int& h) const {
  const State& s = *s_;
  if (!s.ready || !s.framed) return false;
  w = s.keep ? s.frameWidth : s.width;
  h = s.keep ? s.frameHeight : s.height;
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  std::vector<std::uint8_t> raw(row * static_cast<std::size_t>(h));
  glBindFramebuffer(GL_FRAMEBUFFER, s.keep ? s.frameFbo : 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // GL reads bottom row first; images and tests want the top first.
  rgba.resize(raw.size());
  for (int y = 0; y < h; ++y)
    std::memcpy(&rgba[static_cast<std::size_t>(y) * row],
                &raw[static_cast<std::size_t>(h - 1 - y) * row], row);
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return true;
}

bool Renderer::screenshot(const std::string& pngPath, std::string& error) const {
  if (!s_->keepError.empty()) {
    error = "cannot keep frames for a screenshot: " + s_->keepError;
    return false;
  }
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  if (!readPixels(rgba, w, h)) {
    error = "no frame to save yet";
    return false;
  }
  if (!stbi_write_png(pngPath.c_str(), w, h, 4, rgba.data(), w * 4)) {
    error = "cannot write " + pngPath;
    return false;
  }
  return true;
}

}  // namespace drift
