#include "core/ui.h"

namespace drift {

float UIRect::uiScale(int width, int height) {
  return static_cast<float>(width < height ? width : height) / kReferenceHeight;
}

Rect UIRect::screenRect(int width, int height) const {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float scale = uiScale(width, height);
  const Placement p =
      hasPortrait && height > width ? portrait : Placement{anchor, pivot, offset, size};
  Rect r;
  r.width = p.size.x * scale;
  r.height = p.size.y * scale;
  r.x = p.anchor.x * w + p.offset.x * scale - p.pivot.x * r.width;
  r.y = p.anchor.y * h + p.offset.y * scale - p.pivot.y * r.height;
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

void ButtonFocus::set(SceneObject o) {
  if (auto* b = focused_.get<UIButton>()) b->focused = false;
  focused_ = o;
  if (auto* b = focused_.get<UIButton>()) b->focused = true;
}

void ButtonFocus::move(const SceneGraph& graph, int step) {
  const auto& order = graph.order();
  const std::size_t n = order.size();
  if (n == 0 || step == 0) return;
  std::size_t at = n;  // none: start just outside the list
  for (std::size_t i = 0; i < n && focused_.present(); ++i)
    if (graph.handle(order[i]) == focused_) at = i;
  for (std::size_t k = 1; k <= n; ++k) {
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
  if (!choosable(focused_)) {
    set({});
    return false;
  }
  return focused_.get<UIButton>()->press();
}

}  // namespace drift
