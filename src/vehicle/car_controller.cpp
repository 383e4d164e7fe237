#include "vehicle/car_controller.h"

#include <cmath>

#include "core/math.h"
#include "vehicle/car_controller_rows.h"

namespace drift {

namespace {
constexpr float kTwoPi = 2.0f * 3.14159265358979323846f;
constexpr int kRearSpin = 2;

bool isRear(int wheel) { return wheel >= CarController::kRearLeft; }
// The other wheel on the same axle, for the anti-roll bar.
int partner(int wheel) { return wheel ^ 1; }
}  // namespace

CarController::CarController(const CarParams& params)
    : params_(params),
      tire_(params.tire),
      drivetrain_(params),
      assist_(params),
      slideGuard_(params.assists),
      detector_(params.drift.slipThreshold) {
  const auto& c = params_.chassis;
  rollCentre_ = c.rollCentre * c.comHeight;
  float y = params_.wheels.hardpointHeight - c.comHeight;
  float front = frontAxleOffset(c), rear = -rearAxleOffset(c);
  hardpoints_[kFrontLeft] = {-0.5f * c.frontTrack, y, front};
  hardpoints_[kFrontRight] = {0.5f * c.frontTrack, y, front};
  hardpoints_[kRearLeft] = {-0.5f * c.rearTrack, y, rear};
  hardpoints_[kRearRight] = {0.5f * c.rearTrack, y, rear};
  reset();
}

void CarController::reset(float forwardSpeed) {
  drivetrain_.reset(forwardSpeed);
  assist_.reset();
  slideGuard_.reset();
  detector_ = DriftDetector(params_.drift.slipThreshold);
  frontSpin_[0] = frontSpin_[1] = forwardSpeed / params_.wheels.radius;
  setSteerAngle(0);
  for (int i = 0; i < kWheels; ++i) {
    wheels_[i] = WheelState{};
    wheels_[i].suspensionLength = params_.wheels.restLength;
    wheels_[i].spin = forwardSpeed / params_.wheels.radius;
    compression_[i] = 0;
  }
  speed_ = forwardSpeed_ = bodySlip_ = 0;
}

float CarController::gripScale(int wheel) const {
  return params_.tire.grip * (isRear(wheel) ? params_.tire.rearGrip : 1.0f);
}

void CarController::readPose(const VehicleBody& body) {
  pos_ = body.position();
  rot_ = body.rotation();
  right_ = rot_ * Vec3{1, 0, 0};
  up_ = rot_ * Vec3{0, 1, 0};
  fwd_ = rot_ * Vec3{0, 0, 1};
  Vec3 v = body.linearVelocity();
  speed_ = length(v);
  forwardSpeed_ = dot(v, fwd_);
  // No direction worth reporting at walking pace.
  bodySlip_ =
      speed_ < params_.drift.slipFloorSpeed ? 0.0f : std::atan2(dot(v, right_), forwardSpeed_);
}

void CarController::setSteerAngle(float angle) {
  steerAngle_ = angle;
  steerCos_ = std::cos(angle);
  steerSin_ = std::sin(angle);
}

Vec3 CarController::wheelHeading(int wheel) const {
  if (isRear(wheel)) return fwd_;
  return fwd_ * steerCos_ + right_ * steerSin_;
}

void CarController::step(VehicleBody& body, const DriveControls& in, float h) {
  if (h <= 0) return;
  readPose(body);
  const CarWheelParams& wp = params_.wheels;
  const float v0 = params_.drift.slipFloorSpeed;
  const Vec3 v = body.linearVelocity();
  const float vLatBody = dot(v, right_);

  // 1. Steering, from the velocity the front axle has now.
  Vec3 frontCentre = pos_ + fwd_ * frontAxleOffset(params_.chassis);
  Vec3 vFront = body.velocityAt(frontCentre);
  setSteerAngle(assist_.steer(in.steer, speed_, dot(vFront, right_), dot(vFront, fwd_), h));

  // 2. Wheel rays and suspension. Compression rates are all read before any load is applied,
  // so the order of the wheels does not matter.
  const float rayLength = wp.restLength + wp.radius;
  const Vec3 worldUp = worldUp_;
  float compressionRate[kWheels] = {};
  for (int i = 0; i < kWheels; ++i) {
    WheelState& w = wheels_[i];
    Vec3 from = pos_ + rot_ * hardpoints_[i];
    Vec3 hit, normal;
    float fraction = 1;
    w.contact = body.castRay(from, from - up_ * rayLength, hit, normal, fraction);
    // A ray that lands on a wall's face (a car leaning on a barrier) is no ground to stand on:
    // its spring would push the car sideways and its tire would climb the wall. Judged against
    // the world's up, so that a car rolled toward a wall cannot take the wall for a slope.
    if (w.contact && dot(normal, worldUp) < params_.wheels.minGroundNormal) w.contact = false;
    w.steerAngle = isRear(i) ? 0.0f : steerAngle_;
    if (!w.contact) {
      w.suspensionLength = wp.restLength;
      w.load = w.slip = w.slipRatio = w.combinedSlip = w.slidingSpeed = 0;
      compression_[i] = 0;
      continue;
    }
    float len = fraction * rayLength - wp.radius;
    if (len < wp.minLength) len = wp.minLength;
    w.suspensionLength = len;
    w.point = hit;
    w.normal = normal;
    contactLocal_[i] = inverse(rot_) * (hit - pos_);
    compression_[i] = wp.restLength - len;
    compressionRate[i] = -dot(body.velocityAt(hit), up_);
  }
  const CarSuspensionParams& sp = params_.suspension;
  for (int i = 0; i < kWheels; ++i) {
    WheelState& w = wheels_[i];
    if (!w.contact) continue;
    bool rear = isRear(i);
    float k = rear ? sp.rearSpring : sp.frontSpring;
    float bar = rear ? sp.rearAntiRoll : sp.frontAntiRoll;
    float c = compressionRate[i] > 0 ? sp.bumpDamping : sp.reboundDamping;
    float force = k * compression_[i] + c * compressionRate[i] +
                  bar * (compression_[i] - compression_[partner(i)]);
    w.load = force > 0 ? force : 0;
    body.applyImpulse(w.normal * (w.load * h), w.point);
  }

  // 3. Gear and engine torque. The traction limiter reads the rear slip ratio before this
  // step's torque goes in.
  // The box judges the car's whole speed over the ground, so a car sliding sideways is not
  // taken for a slow one.
  const float travel = forwardSpeed_ < 0 ? -speed_ : speed_;
  Drivetrain::Pedals pedals = drivetrain_.update(travel, in, h);
  // Each grounded wheel's contact frame, and the contact's velocity, which nothing changes
  // until the rows run.
  ContactFrame frames[kWheels];
  Vec3 contactVelocity[kWheels];
  float rearKappa = 0;
  int grounded = 0;
  for (int i = 0; i < kWheels; ++i) {
    if (!wheels_[i].contact) continue;
    ++grounded;
    frames[i] = contactFrame(wheels_[i].normal, wheelHeading(i));
    contactVelocity[i] = body.velocityAt(wheels_[i].point);
    if (!isRear(i)) continue;
    const ContactFrame& f = frames[i];
    float vLong = dot(contactVelocity[i], f.lon);
    float kappa = slipRatio(drivetrain_.axleSpin() * wp.radius, vLong, v0);
    // In reverse the wheel spins the other way; the limiter cares about spin in the driven
    // direction.
    if (drivetrain_.gear() == Drivetrain::kReverse) kappa = -kappa;
    if (kappa > rearKappa) rearKappa = kappa;
  }
  // Pulling the handbrake also takes the clutch, as a driver does to start a slide: the engine
  // no longer fights the locked axle, so a short tap is enough to break the rear loose.
  float throttle = pedals.handbrake > 0.05f ? 0.0f : pedals.drive;
  const float spinBand = assist_.spinBand(vLatBody, forwardSpeed_);
  if (drivetrain_.gear() != Drivetrain::kReverse) {
    throttle *= assist_.tractionFactor(rearKappa, in.steer, pedals.handbrake, vLatBody, speed_);
    throttle *= assist_.spinGuardThrottleAt(spinBand);
  }
  drivetrain_.applyDrive(throttle, h);

  // 4 and 5. Slip, force limits and the rows.
  spins_[0] = frontSpin_[0];
  spins_[1] = frontSpin_[1];
  spins_[kRearSpin] = drivetrain_.axleSpin();
  spinInertia_[0] = spinInertia_[1] = wp.inertia;
  spinInertia_[kRearSpin] = drivetrain_.axleInertia();
  brakeLimit_[0] = brakeLimit_[1] = drivetrain_.frontBrakeTorque(pedals.brake) * h;
  brakeLimit_[kRearSpin] = drivetrain_.rearBrakeTorque(pedals.brake, pedals.handbrake) * h;
  bool spinOnGround[kSpins] = {};
  int rowCount = 0;
  for (int i = 0; i < kWheels; ++i) {
    WheelState& w = wheels_[i];
    if (!w.contact) continue;
    int spin = isRear(i) ? kRearSpin : i;
    spinOnGround[spin] = true;
    const ContactFrame& f = frames[i];
    const Vec3 vc = contactVelocity[i];
    ContactSlip cs = contactSlip(vc, f, v0);
    float surface = spins_[spin] * wp.radius;
    w.slip = cs.slip;
    w.slipRatio = slipRatio(surface, cs.vLong, v0);
    Vec3 tangential = vc - f.normal * dot(vc, f.normal);
    w.slidingSpeed = length(tangential - f.lon * surface);
    TireLimits lim = tire_.limits(w.slipRatio, w.slip, w.load, gripScale(i));
    w.combinedSlip = lim.combinedSlip;
    lim = tire_.withCrawl(lim, w.load, length(tangential));

    // The sideways push acts at the roll centre, above the contact: the lower the lever to the
    // centre of mass, the less a corner or a wall scrape can lift the inside wheels.
    Row& lat = rows_[rowCount++];
    lat = Row{};
    lat.point = w.point + up_ * rollCentre_;
    lat.dir = f.lat;
    lat.mass = body.effectiveMass(lat.point, f.lat);
    lat.bias = dot(gravity_, f.lat) * h;
    lat.limit = lim.lateral * h;

    Row& lon = rows_[rowCount++];
    lon = Row{};
    lon.kind = Row::kLongitudinal;
    lon.point = w.point;
    lon.dir = f.lon;
    lon.spin = spin;
    lon.mass = body.effectiveMass(w.point, f.lon);
    lon.bias = dot(gravity_, f.lon) * h;
    lon.limit = lim.longitudinal * h;
  }
  // A wheel off the ground still has its brake; one on the ground has it solved together with
  // its tire row.
  for (int s = 0; s < kSpins; ++s) {
    brakeTotal_[s] = 0;
    if (spinOnGround[s] || brakeLimit_[s] <= 0) continue;
    Row& b = rows_[rowCount++];
    b = Row{};
    b.kind = Row::kBrake;
    b.spin = s;
  }
  rowCount_ = rowCount;
  body.solveTireRows(*this);
  frontSpin_[0] = spins_[0];
  frontSpin_[1] = spins_[1];
  drivetrain_.setAxleSpin(spins_[kRearSpin]);

  // 6. Drag at the centre of mass, and rolling resistance that may stop the car but never
  // push it back.
  Vec3 vNow = body.linearVelocity();
  float dragImpulse = params_.aero.drag * length(vNow) * h;
  if (dragImpulse > 0) body.applyImpulse(vNow * -dragImpulse, pos_);
  for (int i = 0; i < kWheels; ++i) {
    const WheelState& w = wheels_[i];
    if (!w.contact || w.load <= 0) continue;
    const ContactFrame& f = frames[i];
    // The rows leave the contact moving at minus what gravity adds next; judge the motion
    // after that, or a car held on a slope would be pushed downhill.
    float vLong = dot(body.velocityAt(w.point) + gravity_ * h, f.lon);
    float stop = std::fabs(vLong) * body.effectiveMass(w.point, f.lon);
    float roll = params_.tire.rollingResistance * clamp(w.load, 0.0f, params_.tire.maxLoad) * h;
    float impulse = roll < stop ? roll : stop;
    body.applyImpulse(f.lon * (vLong > 0 ? -impulse : impulse), w.point);
  }

  float rate = assist_.yawDampingRateAt(spinBand, grounded);
  float yawChange = rate > 0 ? -dot(body.angularVelocity(), up_) * clamp01(rate * h) : 0.0f;
  if (grounded > 0)
    yawChange += slideGuard_.yawChange(bodySlip_, forwardSpeed_, h);
  else
    slideGuard_.reset();
  if (yawChange != 0) changeYawRate(body, yawChange);

  for (int i = 0; i < kWheels; ++i) {
    WheelState& w = wheels_[i];
    w.spin = isRear(i) ? drivetrain_.axleSpin() : frontSpin_[i];
    w.spinAngle = std::fmod(w.spinAngle + w.spin * h, kTwoPi);
    if (w.spinAngle < 0) w.spinAngle += kTwoPi;
  }
}

void CarController::changeYawRate(VehicleBody& body, float change) const {
  // The couple is sized from the body's own yaw inertia.
  const float arm = 1.0f;
  Vec3 ahead = pos_ + fwd_ * arm, behind = pos_ - fwd_ * arm;
  float invYaw = (1.0f / body.effectiveMass(ahead, right_) - 1.0f / body.mass()) / (arm * arm);
  if (invYaw <= 0) return;
  float j = change / (2.0f * arm * invYaw);
  body.applyImpulse(right_ * j, ahead);
  body.applyImpulse(right_ * -j, behind);
}

// The rows through the body's own calls, one per impulse.
void VehicleBody::solveTireRows(CarController& controller) {
  struct Calls {
    VehicleBody& body;
    float along(Vec3 point, Vec3 dir) const { return dot(body.velocityAt(point), dir); }
    void push(Vec3 impulse, Vec3 point) { body.applyImpulse(impulse, point); }
  } calls{*this};
  controller.solveRows(calls);
}

void CarController::postStep(const VehicleBody& body) {
  readPose(body);
  const float v0 = params_.drift.slipFloorSpeed;
  const float radius = params_.wheels.radius;
  RearWheelSlip rear[DriftDetector::kRearWheels];
  for (int i = 0; i < kWheels; ++i) {
    WheelState& w = wheels_[i];
    if (!w.contact) continue;
    // The contact moved with the body over the step.
    w.point = pos_ + rot_ * contactLocal_[i];
    ContactFrame f = contactFrame(w.normal, wheelHeading(i));
    Vec3 vc = body.velocityAt(w.point);
    ContactSlip cs = contactSlip(vc, f, v0);
    float surface = w.spin * radius;
    w.slip = cs.slip;
    w.slipRatio = slipRatio(surface, cs.vLong, v0);
    w.combinedSlip = tire_.combinedSlip(w.slipRatio, w.slip);
    Vec3 tangential = vc - f.normal * dot(vc, f.normal);
    w.slidingSpeed = length(tangential - f.lon * surface);
    if (isRear(i)) rear[i - kRearLeft] = {true, cs.slip};
  }
  detector_.update(rear);
}

}  // namespace drift
