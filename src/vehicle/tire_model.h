#pragma once
// Slip in, force limits out. Longitudinal slip κ and sideways slip s are each divided by their
// peak value and combined into one normalised slip ρ; the force follows a one-parameter curve
// that peaks exactly at ρ = 1 and falls to a sliding plateau, and is shared between the two
// directions in proportion to their part of ρ (a friction circle in force).
#include "vehicle/car_params.h"

namespace drift {

struct TireLimits {
  float longitudinal = 0;  // N, magnitude along the wheel's heading
  float lateral = 0;       // N, magnitude across it
  float combinedSlip = 0;  // ρ
  float friction = 0;      // μ after grip scale and load sensitivity
};

// Slip ratio with the same floor as the sideways slip, so both read 0 at a standstill.
float slipRatio(float wheelSurfaceSpeed, float vLong, float floorSpeed);

class TireModel {
 public:
  explicit TireModel(const CarTireParams& p);

  // sin(C·atan(B·ρ)) with B = tan(π / 2C): 1 at ρ = 1, sin(C·π/2) as ρ grows.
  float shape(float rho) const;
  float shapeB() const { return b_; }
  // μ with grip scale and load sensitivity; the load is capped first.
  float friction(float load, float gripScale) const;
  float combinedSlip(float kappa, float slip) const;
  TireLimits limits(float kappa, float slip, float load, float gripScale) const;
  // 1 at a standstill, 0 from the crawl speed up.
  float crawl(float contactSpeed) const;
  // A curve needs slip to make force, so a parked car would creep: near a standstill each limit
  // is raised toward full static friction.
  TireLimits withCrawl(TireLimits l, float load, float contactSpeed) const;

  const CarTireParams& params() const { return p_; }

 private:
  CarTireParams p_;
  float b_;
};

}  // namespace drift
