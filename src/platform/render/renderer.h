#pragma once
// The render stage: draws the scene with GL ES 3.0 (GLSL ES 3.00, so the same code serves
// WebGL2), then runs the GUI pass and draws its calls, the UI, the ads and the frame-time
// overlay. The work is done by passes, each with its own programs, which the renderer orders;
// a game frame, in Renderer::gameFrame:
//   1. scene content is (re)built when the scene or its set of cars changed (world_pass.h);
//   2. skid marks and smoke take this frame's wheel states (world_cars.cpp);
//   3. the GUI pass runs, and the cars' and the main camera's poses are kept for blending;
// a displayed frame, in Renderer::draw (as many as the display shows; see frame_blend.h):
//   4. one shadow pass from the sun over the area round the main camera's subject
//      (shadow_pass.h);
//   5. every live camera with a render target draws into that texture's framebuffer, every
//      other frame and every other game frame (and at once when its picture is new);
//   6. the main camera (highest depth among live cameras without a target) draws the screen;
//   7. the last GUI pass's draw calls are drawn, then UI rectangles in scene order (images,
//      buttons, labels), the ads on top and the overlay last (screen_pass.h);
//   8. the frame goes to the window (frame_target.h).
// The frame is drawn straight into the window's buffer (a software renderer would pay a
// full-screen copy for anything else), unless frames are kept: see keepFrames(). After a
// scene's content is built a frame makes no heap allocation.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame_stage.h"

namespace drift {

class LocalAdService;
struct CarModel;
class VehicleSystem;
class Runtime;

class Renderer final : public FrameStage {
 public:
  // `assetDir`: where fonts and texture files are read from.
  explicit Renderer(std::string assetDir);
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Starts what needs no GL context (baking the text faces, on worker threads), so that it runs
  // while the window and its context are made; init() waits for it, and starts it if not yet.
  void prepare();
  // Before init(): a folder where linked shader programs are kept for the next start (none by
  // default: every start compiles).
  void setProgramCache(std::string folder);
  // Shader programs that init() took from that folder, and that it wrote there.
  int programsLoaded() const;
  int programsSaved() const;
  // Needs a current GL ES 3 context. False with `error` set when a shader, a font or a buffer
  // cannot be made; run() then only runs the GUI pass.
  bool init(std::string& error);
  bool ready() const;
  // Frees the GL objects while the context is still current (the destructor cannot know).
  void shutdown();

  // GL_RENDERER of the context, and whether anisotropic filtering is on: only where the driver
  // offers it and the renderer is not a software one (llvmpipe, SwiftShader), on which it costs
  // far more than it shows.
  const std::string& glRenderer() const;
  bool anisotropic() const;
  static bool anisotropyAllowed(std::string_view glRendererName);
  // A renderer that rasterizes on the CPU (llvmpipe, SwiftShader).
  static bool softwareRenderer(std::string_view glRendererName);

  // The window's drawable size in pixels.
  void setViewport(int drawableWidth, int drawableHeight);
  int width() const;
  int height() const;

  // Optional: the ads to draw, and the vehicles whose cars (their snapshots) to draw. Without
  // them, the runtime's vehicles are drawn.
  void setAds(const LocalAdService* ads);
  void setVehicles(const VehicleSystem* vehicles);
  // Optional: the line-up's car models by line-up index, which must outlive the renderer's use
  // of them; a car without one is drawn as a box.
  void setCarModels(const std::vector<CarModel>* models);

  void toggleFrameTimeOverlay();
  bool frameTimeOverlay() const;

  // readPixels() and screenshot() read the window's buffer, which holds the last frame only
  // until the window swaps. Kept frames are drawn into an offscreen target and copied to the
  // window, so the last one can be read whatever the window did since: for a screenshot at the
  // end of a run.
  void keepFrames(bool keep);

  // FrameStage: one game frame drawn, as in the outline above: gameFrame() then draw(rt, 1).
  void run(Runtime& rt) override;
  // What each game frame does whether or not it is shown: the GUI pass, the content when the
  // scene or its cars changed, the tire effects, and the poses that displayed frames blend.
  void gameFrame(Runtime& rt);
  // One displayed frame, `t` of the way from the last game frame but one (0) to the last (1):
  // the cars and the main camera are drawn there (see frame_blend.h), the rest as it is.
  void draw(Runtime& rt, float t);

  // The last frame, top row first, 4 bytes a pixel.
  bool readPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) const;
  // Writes the last frame as a PNG.
  bool screenshot(const std::string& pngPath, std::string& error) const;

  // What the last frame drew, for tests and the overlay.
  struct Stats {
    int pieces = 0;         // scene pieces built (track parts, shapes, gates)
    int cars = 0;           // car models built
    int skidSegments = 0;   // skid mark segments on the road, all wheels
    int smokePuffs = 0;     // live smoke particles
    int uiQuads = 0;        // screen-space quads of the GUI pass, UI, ads and overlay
    int renderTargets = 0;  // cameras drawing into render textures (every other frame)
    // Bytes of the scene's mesh still on the CPU after its upload.
    std::size_t meshBytesKept = 0;
  };
  Stats stats() const;

  // Colours of the ad placeholders, for tests that look for them.
  static constexpr float kBannerShade = 0.96f;  // banner background, grey level
  static constexpr float kFullScreenBlue[3] = {0.07f, 0.10f, 0.18f};

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace drift
