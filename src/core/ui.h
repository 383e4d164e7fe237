#pragma once
// Screen-space UI: a rectangle anchored to the screen's edges and scaled for its size, an image
// drawn in it, and a button that calls a script's public operation when pressed. Labels
// (TextLabel) on an object with a rectangle are drawn in it.
#include <cstdint>
#include <string>

#include "core/component.h"
#include "core/gui.h"
#include "core/material_library.h"
#include "core/scene_graph.h"
#include "core/script_registry.h"

namespace drift {

// Sizes and offsets are in reference pixels of a screen whose short side is 720 pixels; a
// screen with another short side scales them, so a phone held either way keeps its thumbs'
// targets the same size against the screen. Anchors are fractions of the screen from the
// top-left (0, 0) to the bottom-right (1, 1); the pivot is the point of the rectangle that sits
// on the anchor. A screen taller than wide uses the portrait placement when the object has one.
//
// A physically small screen (a phone, whose short side is two and a half inches, not the four
// and a half the scale alone assumes) needs more of its pixels for a thumb: the touch size
// (touchSize) is kTouchSize reference pixels, or more where 9 mm at the screen's density takes
// more. Each placement says how its offset and size follow it: `offsetPerTouch` and
// `sizePerTouch` are the reference pixels they gain for each one the touch size gains over
// kTouchSize, so a row of buttons grows and moves apart as a whole, and what is big enough
// already stays as it is. The text and everything else keep the plain scale.
class UIRect final : public Component {
 public:
  static constexpr const char* kKind = "UIRect";
  const char* kind() const override { return kKind; }
  static constexpr float kReferenceHeight = 720;  // the short side, in reference pixels
  // The layout's smallest target: 9.2 mm on a phone of 160 pixels per inch scaled as the UI is.
  static constexpr float kTouchSize = 58;

  // Screen pixels per reference pixel.
  static float uiScale(int width, int height);
  // The touch size on that screen, in reference pixels: never under kTouchSize.
  static float touchSize(const UiScreen& screen);

  Vec2 anchor{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 offset;  // reference pixels, x right, y down
  Vec2 size{200, 40};
  Vec2 offsetPerTouch, sizePerTouch;

  struct Placement {
    Vec2 anchor, pivot, offset, size, offsetPerTouch, sizePerTouch;
  };
  bool hasPortrait = false;
  Placement portrait;

  // The placement a screen of that size uses, and its rectangle in pixels from the top-left.
  Placement placement(int width, int height) const;
  Rect screenRect(const UiScreen& screen) const;
  // At the density taken for a window whose own is unknown, where the touch size is kTouchSize.
  Rect screenRect(int width, int height) const { return screenRect(UiScreen{width, height, 0}); }
};

// Touch targets are at least kMinTouchMillimetres across at the screen's density. The density is
// the display's own when the platform reports one (dpi > 0); otherwise the window is taken as a
// phone screen of 160 pixels per inch scaled to it, the way the UI scales (uiScale).
constexpr float kMinTouchMillimetres = 9;
float pixelsPerInch(float reportedDpi, int width, int height);
float minTouchPixels(float pixelsPerInch);

// Densities from what a platform knows, in the drawable's pixels per inch; 0 for unknown.
//
// A desktop display's report (SDL's, counted in window points) is trusted from kLeastDpi to
// kMostDpi, times the drawable's pixels per point on a high-DPI window; of the horizontal and the
// vertical the larger, which asks the larger targets. Outside that range, or missing, it is a
// misreport and the window falls back to the phone it is taken for.
//
// A page knows no inch: a CSS pixel is 1/96 inch by definition and about that on a desktop, but
// phone and tablet browsers make it nearer 1/160 (a phone's screen is some 360 to 430 of them
// across its short side). So a coarse pointer (a touch screen) counts 160 CSS pixels an inch, a
// fine one 96, times the canvas's pixels per CSS pixel (the device's ratio times the render
// scale). 160 is at the dense end of phones, so a target comes out 9 mm or a little more.
//
// A density the player gives (--ppi) is of the screen's own pixels, trusted over any report; a
// page draws a render scale's share of them.
constexpr float kLeastDpi = 50, kMostDpi = 1000;
float desktopPixelsPerInch(float horizontalDpi, float verticalDpi, float pixelsPerPoint);
float pagePixelsPerInch(bool coarsePointer, float canvasPixelsPerCssPixel);

class UIImage final : public Component {
 public:
  static constexpr const char* kKind = "Image";
  const char* kind() const override { return kKind; }

  Color color;
  Texture* texture = nullptr;  // none: a plain panel of `color`
};

class UIButton final : public Component {
 public:
  static constexpr const char* kKind = "Button";
  const char* kind() const override { return kKind; }

  // What a press calls: operation `op` of the script `script` on `target`.
  SceneObject target;
  std::string script;
  const OpDesc* op = nullptr;
  std::int32_t arg = 0;
  bool interactable = true;
  bool focused = false;  // chosen by keyboard or pad (ButtonFocus); drawn highlighted

  // Calls the operation; false when the target, its script or the operation is missing.
  bool press() const;
};

// Choosing buttons without a pointer: Tab or the pad's d-pad moves the focus through the shown,
// interactable buttons in scene order, Enter or the pad's A presses the focused one.
class ButtonFocus {
 public:
  // One step forward (+1) or back (-1), wrapping; from no focus the first step lands on the
  // first (or last) button.
  void move(const SceneGraph& graph, int step);
  // Presses the focused button if it is still shown; false when nothing is focused.
  bool press();
  SceneObject focused() const { return focused_; }

 private:
  void set(SceneObject o);
  SceneObject focused_;
};

// An on-screen driving control: held by a touch (or the mouse) inside its object's UIRect, it
// drives the player's car like the matching key.
class UIDriveControl final : public Component {
 public:
  static constexpr const char* kKind = "DriveControl";
  const char* kind() const override { return kKind; }

  enum class Control { Throttle, Brake, Left, Right, Handbrake, Reset };
  Control control = Control::Throttle;
};
constexpr int kUiDriveControls = static_cast<int>(UIDriveControl::Control::Reset) + 1;

}  // namespace drift
