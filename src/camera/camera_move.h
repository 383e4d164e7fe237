#pragma once
// The driving camera: orbits a target, looking at the spot `yOffset` above it from `distance`
// away. One finger dragged turns the orbit, two fingers pinched or spread change its radius, and
// the scroll wheel zooms too. In a track scene the player's car becomes the target 0.3 s after
// start; a garage camera keeps the target its scene gives it.
#include <cstdint>

#include "core/delayed_step.h"
#include "core/input_source.h"
#include "core/scene_script.h"
#include "core/script_registry.h"

namespace drift {

class CameraMove final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "CameraMove";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<CameraMove>& t);

  void started() override;
  void tick() override;

  void activator() { getinputfield = true; }
  void deactivator() { getinputfield = false; }

  // Folds once into [-360, 360] on each side, then clamps, testing the lower bound first.
  static float ClampAngle(float angle, float min, float max);

  // Takes yaw and pitch from the object and locks its body at once; 0.3 s of game time later
  // picks the player's car as target (unless isGarage) and jumps to the yaw newXValue.
  DelayedStep startSequence();

  SceneObject target;
  float distance = 1.5f;
  std::int32_t cameraSpeed = 5;  // an integer, so the blend factor is only ever 0 or 1
  bool getinputfield = false;    // kept for the scene's controls; nothing reads it
  float xSpeed = 175;
  float ySpeed = 75;
  float pinchSpeed = 0;  // its sign decides which way a spread zooms
  float lastDist = 0;    // finger spacing at the previous pinch step; kept between gestures
  float curDist = 0;
  std::int32_t yMinLimit = 10;
  std::int32_t yMaxLimit = 80;
  std::int32_t xLimMin = -90;  // kept for the scene data; the yaw is never limited
  std::int32_t xLimMax = 140;
  float minDistance = 0.5f;
  float maxDistance = 1.5f;
  float x = 0;           // yaw about the world y axis; grows without bound
  float y = 0;           // pitch; positive looks down from above
  TouchSample touch;     // the latest one-finger drag
  bool canDrag = false;  // while false the camera does nothing at all
  bool isGarage = false;
  float newXValue = -15;
  float yOffset = 0;
};

}  // namespace drift
