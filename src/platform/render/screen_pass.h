#pragma once
// Everything drawn flat over the world, in one batch: the GUI pass's draw calls, the UI
// rectangles in scene order (images, buttons, labels), the ads on top and the frame-time overlay
// last. It owns the text faces and their atlas, and times the frames the overlay shows.
#include <epoxy/gl.h>

#include <chrono>
#include <string>

#include "platform/render/font.h"
#include "platform/render/ui_batch.h"

namespace drift {
class LocalAdService;
class Runtime;
}  // namespace drift

namespace drift::gfx {

class ProgramCache;
class TextureCache;

class ScreenPass {
 public:
  explicit ScreenPass(TextureCache& textures) : textures(textures) {}

  // Starts baking the text faces under `assetDir` on worker threads, unless started.
  void prepare(const std::string& assetDir);
  // Waits for the faces and makes the atlas texture and the batch's program.
  bool init(ProgramCache* programs, std::string& error);
  void release();

  void setAds(const LocalAdService* a) { ads = a; }
  void toggleOverlay() { overlay = !overlay; }
  bool overlayOn() const { return overlay; }
  // The start of a frame, for the overlay's average.
  void timeFrame(std::chrono::steady_clock::time_point now);

  // Draws this frame's GUI calls, UI, ads and overlay into `fbo` of w × h pixels, after the GUI
  // pass ran; returns how many quads that took.
  int draw(Runtime& rt, GLuint fbo, int w, int h);

 private:
  static constexpr int kFrameSamples = 30;  // frames the overlay averages over

  void drawGui(Runtime& rt);
  void drawUi(Runtime& rt);
  void drawAds();
  void drawOverlay();

  TextureCache& textures;
  const LocalAdService* ads = nullptr;
  int width = 0, height = 0;  // of the frame being drawn
  bool overlay = false;

  GlyphAtlas atlas;
  Font regular, bold;
  FaceBake fontBake;
  GLuint atlasTexture = 0;
  UiBatch ui;

  std::chrono::steady_clock::time_point lastFrame{};
  bool haveLastFrame = false;
  float frameMs[kFrameSamples] = {};
  int frameIndex = 0, frameSamples = 0;
};

}  // namespace drift::gfx
