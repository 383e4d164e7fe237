#include "pickups/player.h"

#include <cmath>

#include "core/frame_clock.h"
#include "core/input_source.h"

namespace drift {

namespace {
float stronger(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }
}  // namespace

void Player::describe(TypeBuilder<Player>& t) {
  t.field("movementSpeed", &Player::movementSpeed).field("turningSpeed", &Player::turningSpeed);
}

void Player::tick() {
  const Services& s = services();
  const float dt = s.clock->deltaTime();
  // The on-screen controls and a pad's triggers steer and drive it too: the stronger of the axis
  // and the controls wins, so a key that moves both counts once.
  const DriveControls& d = s.input->drive;
  const float turn = stronger(s.input->axis("Horizontal"), d.steer);
  const float move = stronger(s.input->axis("Vertical"), d.throttle - d.brake);
  // Turn first, so the move goes along the new heading.
  object().rotateLocal({0, 1, 0}, turn * turningSpeed * dt);
  object().translateLocal({0, 0, move * movementSpeed * dt});
}

}  // namespace drift
