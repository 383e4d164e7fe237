/*
 * Builds each frame's flat screen layer as one batch of quads and submits it in a single flush.
 * Font baking starts in prepare() and is collected in init(), so prepare() has to run first. In
 * draw() the frame's size is stored, then four helpers append quads back to front, so later ones
 * cover earlier ones. timeFrame() fills a ring of frame times on its own, and the overlay helper
 * averages it.
 */
#include "platform/render/screen_pass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/runtime.h"
#include "core/text_label.h"
#include "core/ui.h"
#include "platform/adservice/local_ad_service.h"
#include "platform/render/renderer.h"
#include "platform/render/texture_cache.h"

namespace drift::gfx {

namespace {
// Each face bakes into half the atlas's rows and uses about 180 of them.
constexpr int kAtlasWidth = 1024, kAtlasHeight = 512;
}  // namespace

// A repeated call returns before touching the atlas, so its size and pixels are left alone once a
// bake has begun.
void ScreenPass::prepare(const std::string& assetDir) {
  if (fontBake.started()) return;
  atlas.width = kAtlasWidth;
  atlas.height = kAtlasHeight;
  // Each face gets half the rows.
  fontBake.start(atlas,
                 {FaceBake::Face{assetDir + "/fonts/DejaVuSans.ttf", &regular, 0, kAtlasHeight / 2},
                  FaceBake::Face{assetDir + "/fonts/DejaVuSans-Bold.ttf", &bold, kAtlasHeight / 2,
                                 kAtlasHeight}});
}

// A failed bake returns before any GL object is made, leaving the reason in `error`.
bool ScreenPass::init(ProgramCache* programs, std::string& error) {
  // Both faces share one distance-field atlas, baked since prepare().
  if (!fontBake.finish(error)) return false;
  glGenTextures(1, &atlasTexture);
  glBindTexture(GL_TEXTURE_2D, atlasTexture);
  // The atlas is one byte a texel, so its rows are read as tightly packed; the default of 4 is put
  // back after the upload for other textures.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasWidth, kAtlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
               atlas.pixels.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // GL has its own copy by now. clear() alone would keep the capacity, so shrink_to_fit() asks for
  // the half megabyte (1024 × 512 bytes) back.
  atlas.pixels.clear();
  atlas.pixels.shrink_to_fit();

  return ui.init(atlasTexture, programs, error);
}

// Zeroing the name makes a second release harmless here, as GL ignores deleting texture 0.
void ScreenPass::release() {
  ui.release();
  glDeleteTextures(1, &atlasTexture);
  atlasTexture = 0;
}

// The first call only stores its time, since there is no earlier frame to measure from.
void ScreenPass::timeFrame(std::chrono::steady_clock::time_point now) {
  if (haveLastFrame) {
    frameMs[frameIndex] = std::chrono::duration<float, std::milli>(now - lastFrame).count();
    // The index wraps, so from the 31st interval on the newest overwrites the oldest, while the
    // sample count stops at 30.
    frameIndex = (frameIndex + 1) % kFrameSamples;
    if (frameSamples < kFrameSamples) ++frameSamples;
  }
  lastFrame = now;
  haveLastFrame = true;
}

// The size must be stored before the helpers run, as they lay out from it. Depth testing and
// culling are still off on return, so a later pass that needs them must enable them.
int ScreenPass::draw(Runtime& rt, GLuint fbo, int w, int h) {
  width = w;
  height = h;
  ui.begin(width, height);
  drawGui(rt);
  drawUi(rt);
  drawAds();
  drawOverlay();
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own source factor so an opaque target stays opaque: 0.5 over 1 gives 0.5 + 0.5 =
  // 1, where GL_SRC_ALPHA would give 0.25 + 0.5 = 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Counted while the batch still holds the frame's quads.
  const int quads = ui.quadCount();
  ui.flush();
  glDisable(GL_BLEND);
  return quads;
}

void ScreenPass::drawGui(Runtime& rt) {
  const Gui& gui = rt.gui();
  for (std::size_t i = 0; i < gui.drawCallCount(); ++i) {
    const Gui::DrawCall& call = gui.drawCall(i);
    const Texture* t = call.texture;
    // The call's own texture wins over the material's, but the material's colour tints either.
    // With neither, `t` stays null and the texture cache is asked with that.
    if (!t && call.material) t = call.material->mainTexture();
    Color tint = TextureCache::tint(t);
    if (call.material) tint = times(tint, call.material->color);
    // A camera's picture has GL's bottom-first rows.
    ui.image(call.rect, textures.sample(t), tint, t && t->renderTarget);
  }
}

void ScreenPass::drawUi(Runtime& rt) {
  const SceneGraph& graph = rt.graph();
  const float scale = UIRect::uiScale(width, height);
  const UiScreen screen{width, height, rt.gui().pixelsPerInch()};
  for (std::uint32_t index : graph.order()) {
    const SceneObject o = graph.handle(index);
    const UIRect* rect = o.get<UIRect>();
    if (!rect || !o.activeInHierarchy()) continue;
    const Rect r = rect->screenRect(screen);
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
      // The floor keeps the line visible on small screens: at a scale of 0.25, 2 × 0.25 = 0.5 is
      // raised to 1 pixel.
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

// The full-screen ad is added after the banner, so it covers it when both are up.
void ScreenPass::drawAds() {
  if (!ads) return;
  const float scale = UIRect::uiScale(width, height);
  if (const std::optional<AdRect> b = ads->bannerRect(width, height)) {
    const Rect r{static_cast<float>(b->x), static_cast<float>(b->y), static_cast<float>(b->w),
                 static_cast<float>(b->h)};
    const float shade = Renderer::kBannerShade;
    ui.rect(r, {shade, shade, shade, 1});
    ui.frame(r, 1, {0.55f, 0.55f, 0.58f, 1});
    // Sized from the banner's height: at 50 pixels the tag is 25 high and 32.5 wide, 10 in from
    // the left and 12.5 down.
    const float badge = r.height * 0.5f;
    const Rect tag{r.x + r.height * 0.2f, r.y + (r.height - badge) * 0.5f, badge * 1.3f, badge};
    ui.rect(tag, {0.98f, 0.76f, 0.12f, 1});
    ui.text(bold, "Ad", tag, badge * 0.7f, HAlign::Center, VAlign::Middle, {0.1f, 0.1f, 0.1f, 1},
            false, false);
    // Relies on the ad service naming a banner on top whenever bannerRect() gives a rectangle.
    const std::size_t i = *ads->bannerOnTop();
    // Leaves 6 pixels at each end: for a 320 × 50 banner at x = 0 the tag ends at 42.5, so the
    // text runs from 48.5 to 314.
    const Rect body{tag.x + tag.width + 6, r.y, r.x + r.width - (tag.x + tag.width + 12), r.height};
    ui.text(regular, ads->records()[i].unit, body, r.height * 0.34f, HAlign::Center, VAlign::Middle,
            {0.25f, 0.27f, 0.32f, 1}, false, false);
  }
  if (const std::optional<std::size_t> top = ads->fullScreenOnTop()) {
    const AdRecord& record = ads->records()[*top];
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    ui.rect({0, 0, w, h}, {Renderer::kFullScreenBlue[0], Renderer::kFullScreenBlue[1],
                           Renderer::kFullScreenBlue[2], 1});
    const bool rewarded = std::strcmp(record.kind, "rewarded") == 0;
    ui.text(bold, rewarded ? "Rewarded ad" : "Advertisement", {0, h * 0.30f, w, h * 0.16f},
            56 * scale, HAlign::Center, VAlign::Middle, {1, 1, 1, 1}, false, true);
    ui.text(regular, record.unit, {0, h * 0.46f, w, h * 0.08f}, 26 * scale, HAlign::Center,
            VAlign::Middle, {0.75f, 0.80f, 0.90f, 1}, false, true);
    if (rewarded)
      ui.text(regular, "Watch to the end for a reward", {0, h * 0.56f, w, h * 0.08f}, 24 * scale,
              HAlign::Center, VAlign::Middle, {0.98f, 0.80f, 0.25f, 1}, false, true);
    // Where the close box goes is the ad service's, which the window asks to hit-test taps.
    if (const std::optional<Rect> close = ads->closeRect(width, height)) {
      ui.rect(*close, {0.85f, 0.86f, 0.90f, 1});
      ui.frame(*close, std::fmax(1.0f, 2 * scale), {0.3f, 0.3f, 0.35f, 1});
      ui.text(bold, "X", *close, close->width * 0.6f, HAlign::Center, VAlign::Middle,
              {0.1f, 0.1f, 0.12f, 1}, false, false);
    }
  }
}

void ScreenPass::drawOverlay() {
  // Without a sample the average below would divide by zero.
  if (!overlay || frameSamples == 0) return;
  float total = 0;
  for (int i = 0; i < frameSamples; ++i) total += frameMs[i];
  const float ms = total / static_cast<float>(frameSamples);
  // snprintf returns the length it wanted, not what fitted, hence the cap at 15 characters. With
  // the suffix's 9 that is at most 24 of the 32 bytes.
  char text[32];
  // snprintf, as the web's standard library has no floating-point to_chars.
  char* end = text + std::min(std::snprintf(text, 16, "%.1f", ms), 15);
  const char suffix[] = " ms/frame";
  // This overwrites snprintf's terminator and adds none, so the text is passed on by length.
  std::memcpy(end, suffix, sizeof(suffix) - 1);
  end += sizeof(suffix) - 1;
  const float scale = UIRect::uiScale(width, height);
  // A thin strip along the very top edge, above where the game's labels start.
  const Rect box{static_cast<float>(width) - 150 * scale, 2 * scale, 146 * scale, 22 * scale};
  ui.rect(box, {0, 0, 0, 0.55f});
  ui.text(regular, std::string_view(text, static_cast<std::size_t>(end - text)), box, 15 * scale,
          HAlign::Center, VAlign::Middle, {0.6f, 1.0f, 0.6f, 1}, false, false);
}

}  // namespace drift::gfx
