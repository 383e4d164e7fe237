#include "menu/scene_menu.h"

#include "core/scene_loader.h"
#include "core/ui.h"

namespace drift {

void SceneMenu::describe(TypeBuilder<SceneMenu>& t) {
  t.field("lineup", &SceneMenu::lineup)
      .field("pressOnStart", &SceneMenu::pressOnStart)
      .opInt<&SceneMenu::LoadScene>("LoadScene")
      .op<&SceneMenu::ChooseCarAndPickTrack>("ChooseCarAndPickTrack");
}

void SceneMenu::started() {
  for (SceneObject o : pressOnStart)
    if (const auto* button = o.get<UIButton>()) button->press();
}

void SceneMenu::LoadScene(std::int32_t buildIndex) {
  if (SceneLoader* loader = services().loader) loader->load(buildIndex);
}

void SceneMenu::ChooseCarAndPickTrack() {
  if (CarLineup* l = lineup.get()) l->chooseCar();
  LoadScene(kTrackChoice);
}

}  // namespace drift
