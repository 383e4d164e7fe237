#include "pickups/player.h"

#include "core/frame_clock.h"
#include "core/input_source.h"

namespace drift {

void Player::describe(TypeBuilder<Player>& t) {
  t.field("movementSpeed", &Player::movementSpeed).field("turningSpeed", &Player::turningSpeed);
}

void Player::tick() {
  const Services& s = services();
  const float dt = s.clock->deltaTime();
  // Turn first, so the move goes along the new heading.
  object().rotateLocal({0, 1, 0}, s.input->axis("Horizontal") * turningSpeed * dt);
  object().translateLocal({0, 0, s.input->axis("Vertical") * movementSpeed * dt});
}

}  // namespace drift
