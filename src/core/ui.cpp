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

}  // namespace drift
