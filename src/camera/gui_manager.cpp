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
  // A square from the short side, so the map keeps its shape on a phone held either way.
  const float side = w < h ? w : h;
  const Rect rect{side * 0.03f, side * 0.05f, side * 0.28f, side * 0.28f};
  // Only the repaint event shows; layout and input events draw nothing.
  if (gui->currentEvent() != GuiEventType::Repaint) return;
  if (!MiniMapTexture || !MiniMapMaterial) return;
  gui->drawTexture(rect, MiniMapTexture, MiniMapMaterial);
}

}  // namespace drift
