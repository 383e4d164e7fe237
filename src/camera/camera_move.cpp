#include "camera/camera_move.h"

#include <string_view>

#include "core/camera.h"
#include "core/math.h"
#include "core/rigid_body.h"

namespace drift {

namespace {

constexpr float kTargetWait = 0.3f;
constexpr std::string_view kPlayerTag = "Player";
// Gains are per pixel (or axis unit) of input, not per second: a drag turns the same amount at
// any frame rate.
constexpr float kTurnScale = 0.02f;
constexpr float kPinchScale = 10;

}  // namespace

void CameraMove::describe(TypeBuilder<CameraMove>& t) {
  t.field("target", &CameraMove::target)
      .field("distance", &CameraMove::distance)
      .field("cameraSpeed", &CameraMove::cameraSpeed)
      .field("getinputfield", &CameraMove::getinputfield)
      .field("xSpeed", &CameraMove::xSpeed)
      .field("ySpeed", &CameraMove::ySpeed)
      .field("pinchSpeed", &CameraMove::pinchSpeed)
      .field("yMinLimit", &CameraMove::yMinLimit)
      .field("yMaxLimit", &CameraMove::yMaxLimit)
      .field("xLimMin", &CameraMove::xLimMin)
      .field("xLimMax", &CameraMove::xLimMax)
      .field("minDistance", &CameraMove::minDistance)
      .field("maxDistance", &CameraMove::maxDistance)
      .field("canDrag", &CameraMove::canDrag)
      .field("isGarage", &CameraMove::isGarage)
      .field("newXValue", &CameraMove::newXValue)
      .field("yOffset", &CameraMove::yOffset)
      .op<&CameraMove::activator>("activator")
      .op<&CameraMove::deactivator>("deactivator");
}

float CameraMove::ClampAngle(float angle, float min, float max) {
  // One fold each way, no more: -720 stays at -360.
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return clamp(angle, min, max);
}

void CameraMove::started() { startStep(startSequence()); }

DelayedStep CameraMove::startSequence() {
  const Vec3 angles = object().eulerAngles();
  x = angles.y;
  y = angles.x;
  // The physics must not turn the camera; the orbit alone sets its orientation.
  if (RigidBody* body = object().get<RigidBody>()) body->lockRotation();

  co_await WaitSeconds{kTargetWait};

  if (!isGarage) {
    // With no player in the scene the camera keeps orbiting what it had.
    const SceneObject player = findWithTag(kPlayerTag);
    if (player.present()) target = player;
  }
  x = newXValue;
}

void CameraMove::tick() {
  SceneObject self = object();
  if (!canDrag || !target.present() || !self.get<Camera>()) return;
  const InputSource& input = *services().input;

  // Zoom in proportion to the radius; the clamp also takes back last frame's pinch.
  const float scroll = input.axis("Mouse ScrollWheel");
  distance = distance + scroll * distance;
  distance = clamp(distance, minDistance, maxDistance);

  const int touches = input.touchCount();
  if (touches == 1 && input.touch(0).phase == TouchPhase::Moved) {
    touch = input.touch(0);
    x = x + touch.deltaPosition.x * xSpeed * kTurnScale;
    y = y - touch.deltaPosition.y * ySpeed * kTurnScale;
  }

  if (touches >= 2) {
    const TouchSample t0 = input.touch(0);
    const TouchSample t1 = input.touch(1);
    if (t0.phase == TouchPhase::Moved || t1.phase == TouchPhase::Moved) {
      curDist = drift::distance(t0.position, t1.position);
      // How far the fingers moved against each other this frame, not the change in spacing.
      const float moved = drift::distance(t0.deltaPosition, t1.deltaPosition);
      if (curDist > lastDist)
        distance = distance + moved * pinchSpeed / kPinchScale;
      else
        distance = distance + moved * pinchSpeed / -kPinchScale;
      lastDist = curDist;
      // Left unclamped on purpose: this frame shows the pinched radius, the next one clamps it.
    }
  }

  if (touches == 2) {
    x = x + input.axis("Mouse X") * xSpeed * kTurnScale;
    y = y - input.axis("Mouse Y") * ySpeed * kTurnScale;
  }

  y = ClampAngle(y, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));

  const Quat rot = Quat::euler({y, x, 0});
  const Vec3 desired = rot * Vec3{0, 0, -distance} + target.position() + Vec3{0, yOffset, 0};
  const float factor = clamp01(static_cast<float>(cameraSpeed));
  self.setPosition(blend(self.position(), desired, factor));
  self.setRotation(rot);
}

}  // namespace drift
