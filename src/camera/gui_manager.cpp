#include "camera/gui_manager.h"

#include "core/gui.h"

namespace drift {

void GUIManager::describe(TypeBuilder<GUIManager>& t) {
  t.field("MiniMapTexture", &GUIManager::MiniMapTexture)
      .field("MiniMapMaterial", &GUIManager::MiniMapMaterial);
}

void GUIManager::drawGui() {
  Gui* gui = services().gui;
  if (!gui) return;
  // Float before multiplying, so odd screen sizes keep their fractions.
  const float w = static_cast<float>(gui->screenWidth());
  const float h = static_cast<float>(gui->screenHeight());
  const Rect rect{w * 0.03f, h * 0.05f, w * 0.18f, h * 0.28f};
  // Only the repaint event shows; layout and input events draw nothing.
  if (gui->currentEvent() != GuiEventType::Repaint) return;
  if (!MiniMapTexture || !MiniMapMaterial) return;
  gui->drawTexture(rect, MiniMapTexture, MiniMapMaterial);
}

}  // namespace drift
