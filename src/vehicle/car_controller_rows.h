#pragma once
// The sweeps of the tire rows (step 5 of CarController::step), over any view of the body that
// gives the velocity of a point along a direction, `along(point, dir)`, and takes an impulse at
// a point, `push(impulse, point)`. A template, so that a body's copy of its velocities is worked
// on without a call per impulse.
#include <cmath>

#include "core/math.h"
#include "vehicle/car_controller.h"

namespace drift {

template <class View>
void CarController::solveRows(View& body) {
  const int count = rowCount_;
  for (int sweep = 0; sweep < kSweeps; ++sweep) {
    // Alternating the order keeps a symmetric car from favouring one side.
    bool forward = (sweep % 2) == 0;
    for (int k = 0; k < count; ++k) {
      Row& r = rows_[forward ? k : count - 1 - k];
      if (r.kind == Row::kLongitudinal) {
        solveLongitudinal(body, r);
      } else if (r.kind == Row::kBrake) {
        float& total = brakeTotal_[r.spin];
        float next = clamp(total - spinInertia_[r.spin] * spins_[r.spin], -brakeLimit_[r.spin],
                           brakeLimit_[r.spin]);
        spins_[r.spin] += (next - total) / spinInertia_[r.spin];
        total = next;
      } else if (r.limit > 0) {
        float u = body.along(r.point, r.dir) + r.bias;
        float next = clamp(r.total - r.mass * u, -r.limit, r.limit);
        float delta = next - r.total;
        r.total = next;
        if (delta != 0) body.push(r.dir * delta, r.point);
      }
    }
  }
}

// The tire row and its wheel's brake together. The wheel is light next to the body
// (I/R² ≈ 12 kg against hundreds), so solved one after the other the brake would soak up almost
// every impulse the tire passes on and a braked car would creep; solved as a pair, a holding
// brake makes the wheel part of the body.
template <class View>
void CarController::solveLongitudinal(View& body, Row& r) {
  const float radius = params_.wheels.radius;
  const float inertia = spinInertia_[r.spin];
  float& spin = spins_[r.spin];
  float& brakeTotal = brakeTotal_[r.spin];
  const float brakeLimit = brakeLimit_[r.spin];
  // Ground speed of the contact plus what gravity will add, and the wheel's surface speed.
  float v = body.along(r.point, r.dir) + r.bias;
  float slide = v - spin * radius;

  // The spin changes by (dL − dP·R)/I for a tire impulse dP and a brake impulse dL.
  // Both within their limits: the wheel stops and the contact stops with it.
  float dP = -r.mass * v;
  float dL = dP * radius - inertia * spin;
  if (std::fabs(r.total + dP) > r.limit || std::fabs(brakeTotal + dL) > brakeLimit) {
    // The tire gives all it has and the brake holds the wheel against what is left...
    dP = clamp(r.total + dP, -r.limit, r.limit) - r.total;
    dL = dP * radius - inertia * spin;
    if (std::fabs(brakeTotal + dL) > brakeLimit) {
      // ...or the brake cannot, gives all it has, and the tire makes the contact roll with the
      // wheel that is left, as far as its own limit goes.
      dL = clamp(brakeTotal + dL, -brakeLimit, brakeLimit) - brakeTotal;
      dP = -(slide - dL * radius / inertia) / (1.0f / r.mass + radius * radius / inertia);
      dP = clamp(r.total + dP, -r.limit, r.limit) - r.total;
    }
  }
  r.total += dP;
  brakeTotal += dL;
  spin += (dL - dP * radius) / inertia;
  if (dP != 0) body.push(r.dir * dP, r.point);
}

}  // namespace drift
