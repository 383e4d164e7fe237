#include "camera/chase_camera.h"

#include "core/frame_clock.h"

namespace drift {

void ChaseCamera::describe(TypeBuilder<ChaseCamera>& t) {
  t.field("target", &ChaseCamera::target)
      .field("distance", &ChaseCamera::distance)
      .field("height", &ChaseCamera::height)
      .field("lookHeight", &ChaseCamera::lookHeight)
      .field("turnRate", &ChaseCamera::turnRate)
      .field("followRate", &ChaseCamera::followRate)
      .field("minSpeed", &ChaseCamera::minSpeed)
      .op<&ChaseCamera::Toggle>("Toggle");
}

namespace {
Vec3 flat(Vec3 v) { return {v.x, 0.0f, v.z}; }
}  // namespace

void ChaseCamera::started() {
  orbit = ScriptRef(object(), "CameraMove");
  if (!target.present()) target = findWithTag("Player");
  apply();
}

void ChaseCamera::Toggle() {
  chosen = !chosen;
  apply();
}

void ChaseCamera::apply() {
  if (SceneScript* o = orbit.get()) o->setEnabled(!chosen);
}

// After the car has moved in this frame's physics and the scripts' ticks.
void ChaseCamera::lateTick() {
  if (!target.present()) return;
  const Vec3 car = target.position();
  const float dt = services().clock->deltaTime();
  const bool first = !tracking_;
  if (first) {
    heading_ = normalized(flat(target.rotation() * Vec3{0, 0, 1}));
    if (length(heading_) <= 0) heading_ = {0, 0, 1};
    last_ = car;
    tracking_ = true;
  }
  const Vec3 carried = car - last_;
  const Vec3 moved = flat(carried);
  last_ = car;
  if (!chosen) return;
  if (dt > 0 && length(moved) >= minSpeed * dt) {
    const Vec3 travel = normalized(moved);
    const Vec3 turned = blend(heading_, travel, clamp01(turnRate * dt));
    // Turning right round passes through nothing: take the travel's direction then.
    heading_ = length(turned) > 1e-3f ? normalized(turned) : travel;
  }
  SceneObject self = object();
  const Vec3 place = car + Vec3{0, height, 0} - heading_ * distance;
  // Carried along with the car, so the glide only takes up a change of place (the switch from
  // the orbit, a turn) and the camera does not trail further behind the faster the car goes. A
  // scene that starts with the chase camera chosen puts it in place at once.
  const Vec3 from = self.position() + carried;
  self.setPosition(first ? place : blend(from, place, clamp01(followRate * dt)));
  self.lookAt(car + Vec3{0, lookHeight, 0});
}

}  // namespace drift
