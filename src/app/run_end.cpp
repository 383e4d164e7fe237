#include "app/run_end.h"

#include "core/runtime.h"

namespace drift {

bool RunEnd::ended() {
  if (endedAt_ < 0 && shown()) endedAt_ = rt_.clock().time();
  return endedAt_ >= 0;
}

bool RunEnd::shown() {
  // The scene's scripts are taken once a scene, as it starts: a scene loading behind it does
  // not count until it is the scene.
  if (serial_ != rt_.sceneSerial()) {
    serial_ = rt_.sceneSerial();
    scripts_.clear();
    for (const auto& s : rt_.scripts()) scripts_.push_back(s.get());
  }
  for (const SceneScript* s : scripts_)
    if (s->runEndShown()) return true;
  return false;
}

}  // namespace drift
