/*
 * Computes where UI rectangles land on a screen, how large touch targets must be, and which button
 * has the focus. screenRect picks a placement, grows it by what touchSize gains over kTouchSize,
 * then scales it to pixels. ButtonFocus keeps its handle and the button's `focused` flag in step
 * by changing both through set.
 */
#include "core/ui.h"

namespace drift {

float UIRect::uiScale(int width, int height) {
  return static_cast<float>(width < height ? width : height) / kReferenceHeight;
}

// At 320 pixels per inch and a 720-pixel short side, 9 mm is 113.4 pixels, which exceeds 58 and is
// used. With unknown density the scale cancels out, leaving 56.7, so 58 stands.
float UIRect::touchSize(const UiScreen& screen) {
  const float need =
      minTouchPixels(pixelsPerInch(screen.pixelsPerInch, screen.width, screen.height)) /
      uiScale(screen.width, screen.height);
  return need > kTouchSize ? need : kTouchSize;
}

// A square screen keeps the ordinary placement, since portrait needs height strictly above width.
UIRect::Placement UIRect::placement(int width, int height) const {
  return hasPortrait && height > width ? portrait : Placement{anchor, pivot,          offset,
                                                              size,   offsetPerTouch, sizePerTouch};
}

Rect UIRect::screenRect(const UiScreen& screen) const {
  const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  const float scale = uiScale(screen.width, screen.height);
  const float more = touchSize(screen) - kTouchSize;
  const Placement p = placement(screen.width, screen.height);
  const Vec2 offset{p.offset.x + p.offsetPerTouch.x * more, p.offset.y + p.offsetPerTouch.y * more};
  Rect r;
  r.width = (p.size.x + p.sizePerTouch.x * more) * scale;
  r.height = (p.size.y + p.sizePerTouch.y * more) * scale;
  // The pivot is taken from the grown width, so a right-anchored rectangle grows leftward: on a
  // 1280-pixel width at scale 1, anchor 1, offset -20, pivot 1 and width 200 give x = 1060.
  r.x = p.anchor.x * w + offset.x * scale - p.pivot.x * r.width;
  r.y = p.anchor.y * h + offset.y * scale - p.pivot.y * r.height;
  return r;
}

float pixelsPerInch(float reportedDpi, int width, int height) {
  constexpr float kPhoneDpi = 160;
  return reportedDpi > 0 ? reportedDpi : kPhoneDpi * UIRect::uiScale(width, height);
}

float minTouchPixels(float pixelsPerInch) {
  constexpr float kMillimetresPerInch = 25.4f;
  return kMinTouchMillimetres / kMillimetresPerInch * pixelsPerInch;
}

float desktopPixelsPerInch(float horizontalDpi, float verticalDpi, float pixelsPerPoint) {
  const float dpi = horizontalDpi > verticalDpi ? horizontalDpi : verticalDpi;
  // Written so that NaN fails each test.
  if (!(dpi >= kLeastDpi && dpi <= kMostDpi) || !(pixelsPerPoint >= 1 && pixelsPerPoint <= 8))
    return 0;
  return dpi * pixelsPerPoint;
}

float pagePixelsPerInch(bool coarsePointer, float canvasPixelsPerCssPixel) {
  constexpr float kTouchCssPerInch = 160, kDesktopCssPerInch = 96;
  // The positive form also rejects NaN; the 0 returned makes pixelsPerInch fall back to the phone
  // density.
  if (!(canvasPixelsPerCssPixel > 0 && canvasPixelsPerCssPixel <= 16)) return 0;
  return (coarsePointer ? kTouchCssPerInch : kDesktopCssPerInch) * canvasPixelsPerCssPixel;
}

bool UIButton::press() const {
  if (!interactable || !op) return false;
  SceneScript* s = target.script(script);
  if (!s) return false;
  op->call(*s, arg);
  return true;
}

namespace {
bool choosable(SceneObject o) {
  const UIButton* b = o.get<UIButton>();
  return b && b->interactable && o.activeInHierarchy() && o.get<UIRect>();
}
}  // namespace

// The old flag is cleared before the new one is set, so focusing the same button again leaves it
// highlighted.
void ButtonFocus::set(SceneObject o) {
  if (auto* b = focused_.get<UIButton>()) b->focused = false;
  focused_ = o;
  if (auto* b = focused_.get<UIButton>()) b->focused = true;
}

void ButtonFocus::move(const SceneGraph& graph, int step) {
  const auto& order = graph.order();
  const std::size_t n = order.size();
  if (n == 0 || step == 0) return;
  // A focused object no longer in the order also leaves `at` at n, and the search starts afresh.
  std::size_t at = n;  // none: start just outside the list
  for (std::size_t i = 0; i < n && focused_.present(); ++i)
    if (graph.handle(order[i]) == focused_) at = i;
  for (std::size_t k = 1; k <= n; ++k) {
    // With n = 5, forward from 4 gives 0 and back from 0 gives 4. At k = n the search returns to
    // the start, so a lone button keeps its focus.
    const std::size_t i =
        step > 0 ? (at == n ? k - 1 : (at + k) % n) : (at == n ? n - k : (at + n - k) % n);
    SceneObject o = graph.handle(order[i]);
    if (choosable(o)) {
      set(o);
      return;
    }
  }
  set({});
}

bool ButtonFocus::press() {
  // The button may have been hidden or disabled since it was focused, so it is checked again and
  // the focus dropped if it no longer qualifies.
  if (!choosable(focused_)) {
    set({});
    return false;
  }
  return focused_.get<UIButton>()->press();
}

}  // namespace drift
