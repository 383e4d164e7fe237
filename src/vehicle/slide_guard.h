#pragma once
// Slide guard: keeps a keyboard's late, held presses from swinging the car round.
//
// On keys a press held too long keeps the nose turning after the slide has the angle it needs,
// and the countersteer that follows, held as long, snaps the car through straight into a slide
// the other way; each swing scrubs speed, until the car weaves along in first gear. The guard
// damps the rate at which the body slip changes, not the yaw itself, so a drift held at a
// steady angle follows its bend untouched:
// * a slide still opening past the angle drifts are held at is slowed, harder the wider it is;
// * a slide closing faster than a driver catches one has the excess taken out of its swing.
#include "vehicle/car_params.h"

namespace drift {

class SlideGuard {
 public:
  explicit SlideGuard(const CarAssistParams& a);

  // Change of yaw rate (rad/s, turning the heading toward the car's right positive) that this
  // step's body slip (rad, velocity to the right of the heading positive) asks for. Only moving
  // forward above the guard's speed, with the slip of the step before to compare against.
  float yawChange(float slip, float forwardSpeed, float h);

  // How far into the guard's band this slip is, 0 to 1.
  float band(float slip) const;

  void reset() { hasLast_ = false; }

 private:
  float level_, start_, end_, rate_, closeRate_, closeFree_, minSpeed_;
  float last_ = 0;
  bool hasLast_ = false;
};

}  // namespace drift
