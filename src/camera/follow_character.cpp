/*
 * Keeps its object over MainTarget in lateTick; while the target is absent, the object stays put.
 */
#include "camera/follow_character.h"

#include "camera/follow_step.h"

namespace drift {

void FollowCharacter::describe(TypeBuilder<FollowCharacter>& t) {
  t.field("MainTarget", &FollowCharacter::MainTarget);
}

void FollowCharacter::lateTick() { followOver(object(), MainTarget); }

}  // namespace drift
