#pragma once
// Sideways slip at a contact and the drift flag built on it.
//
// At each grounded wheel the contact frame is the ground normal n, the wheel's heading flattened
// onto the ground (lon) and lat = n × lon. With v_c the contact-point velocity,
//   s = v_lat / max(|v_long|, v0).
// Above v0 that is tan(slip angle): it depends on the direction of the contact velocity, not on
// its size, so the same slide reads the same at any speed. Below v0 it fades to 0, which keeps a
// parked car's solver jitter from looking like a slide. The car is drifting while any grounded
// rear wheel has |s| strictly above the threshold; a wheel in the air does not count.
#include "core/math.h"

namespace drift {

struct ContactFrame {
  Vec3 normal;
  Vec3 lon;
  Vec3 lat;
};

// The heading projected onto the contact plane; a heading along the normal falls back to any
// direction in the plane rather than a zero vector.
ContactFrame contactFrame(Vec3 normal, Vec3 heading);

float sidewaysSlip(float vLat, float vLong, float floorSpeed);

struct ContactSlip {
  float vLong = 0;
  float vLat = 0;
  float slip = 0;
};
ContactSlip contactSlip(Vec3 contactVelocity, const ContactFrame& frame, float floorSpeed);

struct RearWheelSlip {
  bool grounded = false;
  float slip = 0;
};

class DriftDetector {
 public:
  static constexpr int kRearWheels = 2;

  explicit DriftDetector(float threshold) : threshold_(threshold) {}

  bool exceeds(float slip) const;
  // Renews the flag from this step's rear wheels and returns it.
  bool update(const RearWheelSlip (&rear)[kRearWheels]);
  bool isDrifting() const { return drifting_; }
  float threshold() const { return threshold_; }

 private:
  float threshold_;
  bool drifting_ = false;
};

}  // namespace drift
