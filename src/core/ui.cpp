#include "core/ui.h"

namespace drift {

Rect UIRect::screenRect(int width, int height) const {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float scale = h / kReferenceHeight;
  Rect r;
  r.width = size.x * scale;
  r.height = size.y * scale;
  r.x = anchor.x * w + offset.x * scale - pivot.x * r.width;
  r.y = anchor.y * h + offset.y * scale - pivot.y * r.height;
  return r;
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
