#include "camera/garage_camera.h"

#include <cstddef>

#include "core/frame_clock.h"
#include "core/math.h"

namespace drift {

void GarageCamera::describe(TypeBuilder<GarageCamera>& t) {
  t.field("target", &GarageCamera::target)
      .field("smoothTime", &GarageCamera::smoothTime)
      .field("points", &GarageCamera::points)
      .opInt<&GarageCamera::SwitchTarget>("SwitchTarget");
}

void GarageCamera::started() {
  if (!points.empty()) currentTarget = points[0];
}

void GarageCamera::SwitchTarget(std::int32_t id) {
  if (id < 0 || static_cast<std::size_t>(id) >= points.size()) return;
  currentTarget = points[static_cast<std::size_t>(id)];
}

void GarageCamera::tick() {
  if (!currentTarget.present() || !target.present()) return;
  SceneObject self = object();
  // Read every frame, so a moving viewpoint is followed.
  const Vec3 goal = currentTarget.position();
  const float factor = clamp01(smoothTime * services().clock->deltaTime());
  self.setPosition(blend(self.position(), goal, factor));
  // Standing on the target gives no direction; lookAt then keeps the orientation.
  self.lookAt(target.position());
}

}  // namespace drift
