/*
 * Turns button operations into scene loads through the loader service; without a loader no load
 * happens. It also presses other objects' buttons itself: started() goes through one list at once,
 * and tick() goes through the other when it first finds an end panel active.
 */
#include "menu/scene_menu.h"

#include "core/scene_loader.h"
#include "core/ui.h"

namespace drift {

void SceneMenu::describe(TypeBuilder<SceneMenu>& t) {
  t.field("lineup", &SceneMenu::lineup)
      .field("pressOnStart", &SceneMenu::pressOnStart)
      .field("pressOnRunEnd", &SceneMenu::pressOnRunEnd)
      .field("runEnd", &SceneMenu::runEnd)
      .opInt<&SceneMenu::LoadScene>("LoadScene")
      .op<&SceneMenu::ChooseCarAndPickTrack>("ChooseCarAndPickTrack")
      .op<&SceneMenu::RetryTrack>("RetryTrack")
      .op<&SceneMenu::NextTrack>("NextTrack");
}

namespace {
void pressAll(const std::vector<SceneObject>& objects) {
  for (SceneObject o : objects)
    if (const auto* button = o.get<UIButton>()) button->press();
}
}  // namespace

void SceneMenu::started() { pressAll(pressOnStart); }

void SceneMenu::tick() {
  if (endPressed_) return;
  for (const SceneObject& o : runEnd) {
    if (!o.activeInHierarchy()) continue;
    // Latched for the life of the script: a panel that hides and shows again does not press the
    // buttons twice.
    endPressed_ = true;
    pressAll(pressOnRunEnd);
    return;
  }
}

void SceneMenu::LoadScene(std::int32_t buildIndex) {
  if (SceneLoader* loader = services().loader) loader->load(buildIndex);
}

void SceneMenu::ChooseCarAndPickTrack() {
  // The choice is made before the load is asked for; without a line-up the load still goes ahead.
  if (CarLineup* l = lineup.get()) l->chooseCar();
  LoadScene(SceneLoader::kTrackChoice);
}

// The car is CarLineup's class-wide choice, so a reload keeps it.
void SceneMenu::RetryTrack() {
  if (SceneLoader* loader = services().loader) loader->load(loader->activeBuildIndex());
}

void SceneMenu::NextTrack() {
  if (SceneLoader* loader = services().loader) loader->load(trackAfter(loader->activeBuildIndex()));
}

// Outside the tracks (a scene file of its own) the way on is the first track.
std::int32_t SceneMenu::trackAfter(std::int32_t buildIndex) {
  if (!SceneLoader::isTrack(buildIndex) || buildIndex == SceneLoader::kLastTrack)
    return SceneLoader::kFirstTrack;
  // Reached only for a track other than the last, so the next index is the following track.
  return buildIndex + 1;
}

}  // namespace drift
