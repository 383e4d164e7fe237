#include "platform/render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "core/camera.h"
#include "core/runtime.h"
#include "platform/render/frame_blend.h"
#include "platform/render/frame_target.h"
#include "platform/render/program_cache.h"
#include "platform/render/screen_pass.h"
#include "platform/render/shadow_pass.h"
#include "platform/render/texture_cache.h"
#include "platform/render/view.h"
#include "platform/render/world_pass.h"

namespace drift {

using namespace gfx;

struct Renderer::State {
  std::string assetDir;
  bool ready = false, aniso = false;
  std::string glRenderer;
  int width = 0, height = 0;

  ProgramCache programs;
  TextureCache textures;
  ShadowPass shadow;
  WorldPass world{textures, shadow};
  ScreenPass screen{textures};
  FrameTarget frame;

  const VehicleSystem* vehicles = nullptr;
  Renderer::Stats stats;

  // Render textures drawn since the scene was built (a few at most; past these, every frame).
  std::array<const Texture*, 8> drawn{};
  int drawnCount = 0;
  // Displayed frames and game frames since the other render textures were last drawn.
  int framesSinceTargets = 2, gameFramesSinceTargets = 2;
  bool drawnSinceBuild(const Texture* t) {
    for (int i = 0; i < drawnCount; ++i)
      if (drawn[static_cast<std::size_t>(i)] == t) return true;
    if (drawnCount < static_cast<int>(drawn.size()))
      drawn[static_cast<std::size_t>(drawnCount++)] = t;
    return false;
  }

  // Draws the picture of each live render-target camera whose texture `want` takes; how many
  // such cameras there are.
  template <typename Want>
  int drawTargets(Runtime& rt, Want&& want);

  bool initGl(std::string& error);
  void release();
  // The live camera with the highest depth that draws to the screen, if any.
  const Camera* mainCamera(Runtime& rt) const;
  // Builds the content again when the scene or its cars changed: true then.
  bool update(Runtime& rt);
};

bool Renderer::softwareRenderer(std::string_view name) {
  return name.find("llvmpipe") != std::string_view::npos ||
         name.find("SwiftShader") != std::string_view::npos;
}

bool Renderer::anisotropyAllowed(std::string_view name) { return !softwareRenderer(name); }

Renderer::Renderer(std::string assetDir) : s_(std::make_unique<State>()) {
  s_->assetDir = std::move(assetDir);
}

Renderer::~Renderer() = default;

bool Renderer::ready() const { return s_->ready; }
const std::string& Renderer::glRenderer() const { return s_->glRenderer; }
bool Renderer::anisotropic() const { return s_->aniso; }
int Renderer::width() const { return s_->width; }
int Renderer::height() const { return s_->height; }
void Renderer::setAds(const LocalAdService* ads) { s_->screen.setAds(ads); }
void Renderer::setVehicles(const VehicleSystem* vehicles) { s_->vehicles = vehicles; }
void Renderer::setCarModels(const std::vector<CarModel>* models) { s_->world.setCarModels(models); }
void Renderer::toggleFrameTimeOverlay() { s_->screen.toggleOverlay(); }
void Renderer::setProgramCache(std::string folder) {
  s_->programs = ProgramCache(std::move(folder));
}
int Renderer::programsLoaded() const { return s_->programs.loaded(); }
int Renderer::programsSaved() const { return s_->programs.saved(); }
void Renderer::keepFrames(bool keep) { s_->frame.keep(keep); }
bool Renderer::frameTimeOverlay() const { return s_->screen.overlayOn(); }
Renderer::Stats Renderer::stats() const { return s_->stats; }

void Renderer::setViewport(int w, int h) {
  s_->width = w > 0 ? w : 1;
  s_->height = h > 0 ? h : 1;
}

void Renderer::prepare() {
  if (!s_->ready) s_->screen.prepare(s_->assetDir);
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
  // A browser gives every page the same masked name ("WebKit WebGL"); the one it may tell on
  // asking says whether a GPU or the CPU draws, which anisotropy's cost turns on.
  constexpr GLenum kUnmaskedRenderer = 0x9246;  // UNMASKED_RENDERER_WEBGL
  if (epoxy_has_gl_extension("GL_WEBGL_debug_renderer_info"))
    if (const GLubyte* unmasked = glGetString(kUnmaskedRenderer); unmasked && *unmasked)
      s_->glRenderer = reinterpret_cast<const char*>(unmasked);
  const GLubyte* version = glGetString(GL_VERSION);
  s_->programs.setDriver(s_->glRenderer + "\n" +
                         (version ? reinterpret_cast<const char*>(version) : ""));
  s_->aniso = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") &&
              anisotropyAllowed(s_->glRenderer);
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

bool Renderer::State::initGl(std::string& error) {
  if (!world.init(&programs, error)) return false;
  if (!shadow.init(&programs, error)) return false;
  if (!textures.init(assetDir, aniso, error)) return false;
  if (!screen.init(&programs, error)) return false;
  frame.ensure(width, height, &programs);
  if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
    error = "GL error " + std::to_string(e) + " while setting up the renderer";
    return false;
  }
  return true;
}

void Renderer::State::release() {
  screen.release();
  world.release();
  textures.release();
  shadow.release();
  frame.release();
}

void Renderer::run(Runtime& rt) {
  gameFrame(rt);
  draw(rt, 1);
}

const Camera* Renderer::State::mainCamera(Runtime& rt) const {
  const SceneGraph& graph = rt.graph();
  const Camera* found = nullptr;
  for (std::uint32_t index : graph.order()) {
    const SceneObject o = graph.handle(index);
    const Camera* c = o.get<Camera>();
    if (!c || c->renderTarget || !o.activeInHierarchy()) continue;
    if (!found || c->depth > found->depth) found = c;
  }
  return found;
}

template <typename Want>
int Renderer::State::drawTargets(Runtime& rt, Want&& want) {
  const SceneGraph& graph = rt.graph();
  int targets = 0;
  for (std::uint32_t index : graph.order()) {
    const SceneObject o = graph.handle(index);
    const Camera* c = o.get<Camera>();
    if (!c || !c->renderTarget || !c->renderTarget->renderTarget || !o.activeInHierarchy())
      continue;
    const TextureCache::Target* target = textures.target(c->renderTarget);
    if (!target) continue;
    ++targets;
    if (!want(c->renderTarget)) continue;
    world.draw(makeView(o.position(), o.rotation(), c, target->width, target->height), target->fbo,
               WorldPass::Target::Picture);
    TextureCache::keepPicture(*target);
  }
  return targets;
}

bool Renderer::State::update(Runtime& rt) {
  if (!world.update(rt, vehicles)) return false;
  drawnCount = 0;
  framesSinceTargets = gameFramesSinceTargets = 2;
  return true;
}

void Renderer::gameFrame(Runtime& rt) {
  State& s = *s_;
  rt.gui().setScreenSize(s.width, s.height);
  rt.runGuiPass();
  if (!s.ready) return;
  s.gameFramesSinceTargets = std::min(s.gameFramesSinceTargets + 1, 2);
  // 1. Content, when the scene or its cars changed; else the poses to blend from.
  if (!s.update(rt)) s.world.captureCars();
  // 2. Tire effects.
  s.world.feedEffects(rt.clock().deltaTime());
  // 3. The main camera's pose.
  if (const Camera* c = s.mainCamera(rt))
    s.world.blend().keepCamera(c, {c->object().position(), c->object().rotation()});
  else
    s.world.blend().keepCamera(nullptr, {});
}

void Renderer::draw(Runtime& rt, float t) {
  State& s = *s_;
  if (!s.ready) return;
  s.screen.timeFrame(std::chrono::steady_clock::now());
  s.frame.ensure(s.width, s.height, &s.programs);
  // A scene loaded at the end of the last game frame is drawn as it starts.
  s.update(rt);
  FrameBlend& blend = s.world.blend();
  blend.setAmount(t);

  // The main camera.
  const Camera* mainCamera = s.mainCamera(rt);
  View main;
  if (mainCamera) {
    const SceneObject o = mainCamera->object();
    const FrameBlend::Pose shown = blend.camera(mainCamera, {o.position(), o.rotation()});
    main = makeView(shown.position, shown.rotation, mainCamera, s.width, s.height);
  } else {
    const Vec3 eye{0, 12, -28};
    main = makeView(eye, Quat::lookRotation(Vec3{} - eye), nullptr, s.width, s.height);
  }

  // 4. Shadows, round the player's car where it is shown.
  const SceneContent& content = s.world.sceneContent();
  Vec3 focus = ShadowPass::findFocus(rt, main, content.groundY);
  for (std::size_t i = 0; i < content.cars.size(); ++i)
    if (content.cars[i].car && content.cars[i].car->player && blend.knows(static_cast<int>(i)))
      focus = blend.car(static_cast<int>(i)).body.position;
  s.shadow.run(focus, s.world);
  s.world.throwCarShadows();
  // 5. Render textures not drawn since the scene was built, so that the screen shows them.
  const GLuint screen = s.frame.framebuffer();
  std::uint32_t freshNow = 0;  // of `drawn`, those drawn just now
  const int targets = s.drawTargets(rt, [&](const Texture* t) {
    const int before = s.drawnCount;
    if (s.drawnSinceBuild(t)) return false;
    if (s.drawnCount > before) freshNow |= 1u << before;
    return true;
  });
  // 6. The screen.
  s.world.draw(main, screen, WorldPass::Target::Screen);

  // 7. The GUI pass's calls, UI, ads, overlay.
  s.stats.uiQuads = s.screen.draw(rt, screen, s.width, s.height);
  s.stats.pieces = static_cast<int>(content.pieces.size());
  s.stats.cars = static_cast<int>(content.cars.size());
  s.stats.skidSegments = s.world.tireEffects().segmentCount();
  s.stats.smokePuffs = s.world.tireEffects().liveParticles();
  s.stats.renderTargets = targets;

  // The other render textures, for the next frame: the screen read last frame's, finished by
  // now, where reading one drawn this frame would wait for the drawing. Every other frame, and
  // every other game frame when frames come quicker than the game's (30 a second): a map or a
  // preview at that rate does not show, and each costs a software renderer a wake of all its
  // threads.
  s.framesSinceTargets = std::min(s.framesSinceTargets + 1, 2);
  if (s.framesSinceTargets == 2 && s.gameFramesSinceTargets == 2) {
    s.framesSinceTargets = s.gameFramesSinceTargets = 0;
    s.drawTargets(rt, [&](const Texture* t) {
      for (int i = 0; i < s.drawnCount; ++i)
        if (s.drawn[static_cast<std::size_t>(i)] == t) return !(freshNow & (1u << i));
      return false;  // past the list: drawn before the screen, every frame
    });
    glBindFramebuffer(GL_FRAMEBUFFER, screen);
  }

  // 8. To the window, when the frame was kept aside.
  s.frame.finish(s.width, s.height);
}

bool Renderer::readPixels(std::vector<std::uint8_t>& rgba, int& w, int& h) const {
  const State& s = *s_;
  return s.ready && s.frame.readPixels(s.width, s.height, rgba, w, h);
}

bool Renderer::screenshot(const std::string& pngPath, std::string& error) const {
  if (!s_->frame.error().empty()) {
    error = "cannot keep frames for a screenshot: " + s_->frame.error();
    return false;
  }
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  if (!readPixels(rgba, w, h)) {
    error = "no frame to save yet";
    return false;
  }
  return writePng(pngPath, rgba, w, h, error);
}

}  // namespace drift
