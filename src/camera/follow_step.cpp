#include "camera/follow_step.h"

namespace drift {

void followOver(SceneObject self, SceneObject target) {
  if (!target.present()) return;
  // Position first, then angles, each read when it is needed.
  const Vec3 over = target.position();
  self.setPosition({over.x, self.position().y, over.z});
  const Vec3 own = self.eulerAngles();
  self.setEulerAngles({own.x, target.rotation().eulerYaw(), own.z});
}

}  // namespace drift
