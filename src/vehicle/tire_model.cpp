/*
 * Computes how much force a tire may carry in each direction from its slip and load. limits()
 * combines both slips into one, reads the curve there and splits the result; withCrawl() then
 * raises those limits at low contact speed, using the friction limits() stored.
 */
#include "vehicle/tire_model.h"

#include <cmath>

namespace drift {

namespace {}

float slipRatio(float wheelSurfaceSpeed, float vLong, float floorSpeed) {
  float d = std::fabs(vLong);
  if (d < floorSpeed) d = floorSpeed;
  return (wheelSurfaceSpeed - vLong) / d;
}

// For a shape of 1.5, b_ is tan(60°), so at ρ = 1 the sine's argument is 1.5 × 60° = 90°, the
// peak.
TireModel::TireModel(const CarTireParams& p) : p_(p), b_(std::tan(kPi / (2.0f * p.shape))) {}

float TireModel::shape(float rho) const { return std::sin(p_.shape * std::atan(b_ * rho)); }

float TireModel::friction(float load, float gripScale) const {
  float fz = clamp(load, 0.0f, p_.maxLoad);
  // At the reference load the bracket is 1; at twice that load a sensitivity of 0.1 makes it 0.9.
  return p_.mu * gripScale * (1.0f - p_.loadSensitivity * (fz / p_.referenceLoad - 1.0f));
}

float TireModel::combinedSlip(float kappa, float slip) const {
  float a = kappa / p_.peakSlipRatio;
  float b = slip / p_.peakSlip;
  return std::sqrt(a * a + b * b);
}

TireLimits TireModel::limits(float kappa, float slip, float load, float gripScale) const {
  TireLimits out;
  float fz = clamp(load, 0.0f, p_.maxLoad);
  out.friction = friction(fz, gripScale);
  float a = std::fabs(kappa / p_.peakSlipRatio);
  float b = std::fabs(slip / p_.peakSlip);
  float rho = std::sqrt(a * a + b * b);
  out.combinedSlip = rho;
  // With no slip at all there is no direction to share out, and the force is zero anyway.
  if (rho <= 1e-6f || fz <= 0) return out;
  float f = out.friction * fz * shape(rho);
  // Parts a = 0.6 and b = 0.8 give ρ = 1 and shares of 0.6 and 0.8, whose squares add up to the
  // whole force.
  out.longitudinal = f * a / rho;
  out.lateral = f * b / rho;
  return out;
}

float TireModel::crawl(float contactSpeed) const {
  return clamp01(1.0f - std::fabs(contactSpeed) / p_.crawlSpeed);
}

TireLimits TireModel::withCrawl(TireLimits l, float load, float contactSpeed) const {
  float hold = l.friction * clamp(load, 0.0f, p_.maxLoad) * crawl(contactSpeed);
  if (l.longitudinal < hold) l.longitudinal = hold;
  if (l.lateral < hold) l.lateral = hold;
  return l;
}

}  // namespace drift
