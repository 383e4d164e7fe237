/*
 * Splits a contact velocity along ground-plane axes and divides its sideways part by its forward
 * part; the detector then thresholds such ratios, remembering only its latest flag.
 */
#include "vehicle/drift_detector.h"

#include <cmath>

#include "core/math.h"

namespace drift {

ContactFrame contactFrame(Vec3 normal, Vec3 heading) {
  ContactFrame f;
  f.normal = normal;
  Vec3 lon = heading - normal * dot(heading, normal);
  if (length(lon) < 1e-6f) {
    // Only a car standing on its nose gets here; any in-plane direction will do.
    Vec3 other = std::fabs(normal.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
    lon = other - normal * dot(other, normal);
  }
  f.lon = normalized(lon);
  // Already unit length if normal is, since lon is perpendicular to it.
  f.lat = cross(normal, f.lon);
  return f;
}

float sidewaysSlip(float vLat, float vLong, float floorSpeed) {
  float d = std::fabs(vLong);
  // With no forward speed and a floor of 1, 0.2 m/s sideways gives 0.2; a zero floor would divide
  // by zero.
  if (d < floorSpeed) d = floorSpeed;
  return vLat / d;
}

ContactSlip contactSlip(Vec3 v, const ContactFrame& f, float floorSpeed) {
  ContactSlip s;
  s.vLong = dot(v, f.lon);
  s.vLat = dot(v, f.lat);
  s.slip = sidewaysSlip(s.vLat, s.vLong, floorSpeed);
  return s;
}

bool DriftDetector::exceeds(float slip) const { return std::fabs(slip) > threshold_; }

bool DriftDetector::update(const RearWheelSlip (&rear)[kRearWheels]) {
  bool any = false;
  // With both wheels airborne the flag clears at once, without hysteresis.
  for (const auto& w : rear) any = any || (w.grounded && exceeds(w.slip));
  drifting_ = any;
  return drifting_;
}

}  // namespace drift
