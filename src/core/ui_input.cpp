/*
 * Finds the buttons and driving controls under screen points, and turns pointer releases and focus
 * actions into presses. Hit tests walk the scene order and skip objects that are inactive or about
 * to be destroyed. ButtonPresses records a button only after its operation was called.
 */
#include "core/ui_input.h"

#include <cstdint>

namespace drift {
namespace {

// The right and bottom edges are excluded, so two rectangles sharing an edge never both claim a
// point on it.
bool inside(const Rect& r, Vec2 p) {
  return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

bool usable(const SceneGraph& g, std::uint32_t index, SceneObject o) {
  return !g.pendingDestroy(index) && o.activeInHierarchy();
}

template <class T>
SceneObject topmostUnder(const SceneGraph& g, const UiScreen& screen, Vec2 point) {
  SceneObject found;
  for (std::uint32_t i : g.order()) {
    SceneObject o = g.handle(i);
    if (!usable(g, i, o) || !o.get<T>()) continue;
    const UIRect* r = o.get<UIRect>();
    // No early exit: a later object in scene order overwrites an earlier one, so the last match
    // wins.
    if (r && inside(r->screenRect(screen), point)) found = o;
  }
  return found;
}

}  // namespace

SceneObject buttonAt(const SceneGraph& graph, const UiScreen& screen, Vec2 point) {
  return topmostUnder<UIButton>(graph, screen, point);
}

SceneObject driveControlAt(const SceneGraph& graph, const UiScreen& screen, Vec2 point) {
  return topmostUnder<UIDriveControl>(graph, screen, point);
}

// Entries are only ever set to 1, so the caller must clear `held` first. Unlike the topmost
// search, overlapping controls are all held by one point.
void heldDriveControls(const SceneGraph& g, const UiScreen& screen, const Vec2* points, int count,
                       float (&held)[kUiDriveControls]) {
  for (std::uint32_t i : g.order()) {
    SceneObject o = g.handle(i);
    if (!usable(g, i, o)) continue;
    const UIDriveControl* c = o.get<UIDriveControl>();
    const UIRect* r = c ? o.get<UIRect>() : nullptr;
    if (!r) continue;
    const Rect rect = r->screenRect(screen);
    for (int k = 0; k < count; ++k)
      if (inside(rect, points[k])) held[static_cast<int>(c->control)] = 1;
  }
}

void ButtonPresses::released(const SceneGraph& graph, const UiScreen& screen, SceneObject downOn,
                             Vec2 point) {
  // Sliding off before release, or onto another button, cancels the press.
  if (!downOn.present() || buttonAt(graph, screen, point) != downOn) return;
  const UIButton* b = downOn.get<UIButton>();
  if (b && b->press()) remember(downOn);
}

void ButtonPresses::act(UiAction action, const SceneGraph& graph) {
  switch (action) {
    case UiAction::FocusNext:
      focus_.move(graph, 1);
      break;
    case UiAction::FocusPrevious:
      focus_.move(graph, -1);
      break;
    case UiAction::Press:
      if (focus_.press()) remember(focus_.focused());
      break;
    default:
      break;
  }
}

void ButtonPresses::remember(SceneObject button) {
  // Once the list is full a press goes unrecorded, though its operation has already run.
  if (count_ < kMaxPresses) pressed_[count_++] = button;
}

}  // namespace drift
