#include "menu/pause_menu.h"

#include "core/frame_clock.h"
#include "core/input_source.h"

namespace drift {

void PauseMenu::describe(TypeBuilder<PauseMenu>& t) {
  t.field("menu", &PauseMenu::menu)
      .field("button", &PauseMenu::button)
      .field("controls", &PauseMenu::controls)
      .field("runOver", &PauseMenu::runOver)
      .op<&PauseMenu::Pause>("Pause")
      .op<&PauseMenu::Resume>("Resume");
}

bool PauseMenu::over() const {
  for (const SceneObject& o : runOver)
    if (o.activeInHierarchy()) return true;
  return false;
}

bool PauseMenu::paused() const { return services().clock->paused(); }

// Ticks stop while paused, so this only sees the run going on: the button follows the run's end,
// and a window that lost the focus pauses the run rather than let it go on unseen.
void PauseMenu::tick() {
  const bool running = !over();
  button.setActive(running);
  controls.setActive(running);
  if (running && !services().input->windowFocused) Pause();
}

void PauseMenu::Pause() {
  if (over() || paused()) return;
  services().clock->setPaused(true);
  menu.setActive(true);
  button.setActive(false);
  controls.setActive(false);
}

void PauseMenu::Resume() {
  if (!paused()) return;
  services().clock->setPaused(false);
  menu.setActive(false);
  button.setActive(!over());
  controls.setActive(!over());
}

}  // namespace drift
