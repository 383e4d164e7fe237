#pragma once
// The immediate-mode GUI pass: each frame the runtime calls `drawGui` on every live script once
// per GUI event (layout, the queued input events, repaint). Only what is drawn in the repaint
// event shows. Rectangles are in pixels from the top-left corner, y down.
#include <array>
#include <cstddef>

#include "core/material_library.h"

namespace drift {

enum class GuiEventType { Layout, Repaint, MouseDown, MouseUp, MouseDrag, KeyDown, KeyUp };

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
};

// The screen the UI is laid out on: its size in pixels and how many of them make an inch, 0 when
// the platform cannot tell (the UI then takes the window for a phone's screen, see ui.h).
struct UiScreen {
  int width = 1280, height = 720;
  float pixelsPerInch = 0;
};

class Gui {
 public:
  struct DrawCall {
    Rect rect;
    Texture* texture = nullptr;
    Material* material = nullptr;
  };
  static constexpr std::size_t kMaxDrawCalls = 256;

  int screenWidth() const { return width_; }
  int screenHeight() const { return height_; }
  float pixelsPerInch() const { return pixelsPerInch_; }
  UiScreen screen() const { return {width_, height_, pixelsPerInch_}; }
  GuiEventType currentEvent() const { return event_; }

  // Draws `texture` into `rect` through `material`. Recorded for the renderer in a fixed
  // buffer; calls past its end are dropped and counted.
  void drawTexture(Rect rect, Texture* texture, Material* material);

  // For the platform.
  void setScreenSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  void setPixelsPerInch(float ppi) { pixelsPerInch_ = ppi; }
  void setEvent(GuiEventType e) { event_ = e; }
  void beginFrame() {
    count_ = 0;
    dropped_ = 0;
  }
  std::size_t drawCallCount() const { return count_; }
  const DrawCall& drawCall(std::size_t i) const { return calls_[i]; }
  std::size_t dropped() const { return dropped_; }

 private:
  int width_ = 1280, height_ = 720;
  float pixelsPerInch_ = 0;
  GuiEventType event_ = GuiEventType::Layout;
  std::array<DrawCall, kMaxDrawCalls> calls_{};
  std::size_t count_ = 0, dropped_ = 0;
};

}  // namespace drift
