/*
 * Runs the cars of one runtime around each physics step. Cars join through add() and leave through
 * remove(); the list holds plain pointers it does not own. preStep() picks controls for each
 * active car and steps its controller, or puts the player's car back on the path instead;
 * postStep() reads the resulting velocities back and stepEnded() takes the snapshots. The path is
 * built lazily, on the first preStep() after a car is added or the world is built. Contacts that
 * involve the player's car are filtered and passed on as collisions.
 */
#include "vehicle/vehicle_package.h"

#include <algorithm>
#include <cmath>

#include "core/car_lineup.h"
#include "core/ring_state.h"
#include "core/spline.h"
#include "core/track.h"
#include "core/track_geometry.h"
#include "vehicle/car.h"

namespace drift {

namespace {
// The packages alive, for cars to find the one their runtime uses: rarely more than one.
std::vector<VehiclePackage*>& livePackages() {
  // A local static is constructed on first use, so the list exists before the first package
  // registers itself.
  static std::vector<VehiclePackage*> live;
  return live;
}
}  // namespace

VehiclePackage::VehiclePackage(Runtime& runtime, const std::vector<CarParams>& catalog)
    : runtime_(runtime), catalog_(catalog) {
  cars_.reserve(32);
  snapshots_.reserve(32);
  livePackages().push_back(this);
}

VehiclePackage::~VehiclePackage() {
  std::erase(livePackages(), this);
  // Cars still in a scene must not call back into a package that is gone.
  for (Car* c : cars_) c->forgetPackage();
}

VehiclePackage* VehiclePackage::serving(const VehicleSystem* system) {
  // Comparing against the live list turns the base pointer into a VehiclePackage without a cast,
  // and gives null for another kind of system or one already destroyed.
  for (VehiclePackage* p : livePackages())
    if (p == system) return p;
  return nullptr;
}

Vehicle* VehiclePackage::playerVehicle() {
  // A destroyed car is no one's: its handle reads absent before its script goes.
  if (player_ && player_->object().present()) return player_;
  return nullptr;
}

std::int32_t VehiclePackage::resolveIndex(std::int32_t carIndex) const {
  std::int32_t i = carIndex >= 0 ? carIndex : CarLineup::chosenCarIndex;
  // Also yields 0 for an empty catalog, where params(0) then returns fallback_.
  if (i < 0 || i >= static_cast<std::int32_t>(catalog_.size())) i = 0;
  return i;
}

const CarParams& VehiclePackage::params(std::int32_t index) const {
  if (index < 0 || index >= static_cast<std::int32_t>(catalog_.size())) return fallback_;
  return catalog_[static_cast<std::size_t>(index)];
}

void VehiclePackage::add(Car& car) {
  cars_.push_back(&car);
  // Stores the address of the car's own snapshot, so the car must stay where it is until remove().
  snapshots_.push_back(&car.snapshot());
  car.takeSnapshot();
  if (world_) world_->markVehicle(car.object());
  // Registering replaces the current player.
  if (car.isPlayer) player_ = &car;
  // The ring's start is the player's position, so a new car makes the next preStep() rebuild it.
  pathReady_ = false;
}

void VehiclePackage::remove(Car& car) {
  std::erase(cars_, &car);
  // Reads the address from the car, so the car must still be alive here.
  std::erase(snapshots_, &car.snapshot());
  if (player_ == &car) player_ = nullptr;
}

void VehiclePackage::worldBuilt() {
  // Marks the cars that were added while there was no world.
  if (world_)
    for (Car* c : cars_) world_->markVehicle(c->object());
  pathReady_ = false;
}

void VehiclePackage::preparePath() {
  // Set before the search, so a scene without a usable path is not searched again on each step.
  pathReady_ = true;
  std::vector<Vec3> path;
  const SceneGraph& graph = runtime_.graph();
  for (std::uint32_t i : graph.order()) {
    const SceneObject o = graph.handle(i);
    if (const auto* track = o.get<Track>()) {
      std::vector<Vec3> center = trackGeometry(*track, o).center;
      // The first track in graph order with at least three centre points wins; shorter ones are
      // passed over.
      if (center.size() >= 3) {
        path = std::move(center);
        break;
      }
    }
  }
  if (path.empty()) {
    // No road: a curve through the lap's markers, in the order they light up.
    std::vector<Vec3> markers;
    for (std::uint32_t i : graph.order()) {
      const SceneObject o = graph.handle(i);
      if (o.tag() == kLapMarkerTag) markers.push_back(o.position());
    }
    // With fewer than three markers the path stays empty, and reset_ then has no ring and never
    // asks for a reset.
    if (markers.size() >= 3) path = sampleClosedSpline(markers, 1.5f);
  }
  const Vec3 start = player_ ? player_->object().position() : Vec3{};
  // The autopilot must get the path first, because the next line moves it away.
  if (autopilotOn_) autopilot_.setPath(path);
  reset_.setRing(std::move(path), start);
}

void VehiclePackage::preStep(float h) {
  if (!world_) return;
  if (!pathReady_) preparePath();
  for (std::size_t i = 0, n = cars_.size(); i < n; ++i) {
    Car& car = *cars_[i];
    CarController* controller = car.controller();
    SceneObject o = car.object();
    // A hidden car is out of the world and keeps its last flag.
    if (!controller || !o.activeInHierarchy()) continue;
    VehicleBody* chassis = world_->chassis(o);
    if (!chassis) continue;
    // Cars other than the player's are stepped with these default controls.
    DriveControls controls;
    if (&car == player_) {
      if (autopilotOn_) {
        AutopilotCar state;
        state.position = chassis->position();
        const Quat rotation = chassis->rotation();
        state.forward = rotation * Vec3{0, 0, 1};
        state.up = rotation * Vec3{0, 1, 0};
        state.velocity = chassis->linearVelocity();
        state.wheelbase = controller->params().chassis.wheelbase;
        // inputLock() answers in degrees, while the autopilot's state takes radians.
        state.inputLock = controller->steering().inputLock(length(state.velocity)) * kDegToRad;
        controls = autopilot_.update(state, h);
        if (autopilot_.wantsReset()) {
          placeOnPath(o, *controller);
          // A car just put back skips its controller for this step, so controls chosen for the old
          // pose do not act on the new one.
          continue;
        }
      } else {
        controls = runtime_.input().drive;
        // The whole control value is passed as a hold; reset_ picks out the press itself.
        if (resetPlayer(o, *chassis, *controller, controls.reset > 0.5f, h)) continue;
      }
    }
    controller->step(*chassis, controls, h);
  }
}

void VehiclePackage::placeOnPath(SceneObject car, CarController& controller) {
  Vec3 at, forward{0, 0, 1};
  autopilot_.resetPose(at, forward);
  placeAtRest(car, controller, at, forward);
  autopilot_.resetDone();
}

bool VehiclePackage::resetPlayer(SceneObject car, const VehicleBody& chassis,
                                 CarController& controller, bool pressed, float h) {
  RingState ring;
  // Outside a running lap the rollover and no-progress timers do not count, but a press still
  // works.
  const bool lap = currentRingState(runtime_.scripts(), ring) && ring.running;
  const Vec3 up = chassis.rotation() * Vec3{0, 1, 0};
  if (!reset_.update(chassis.position(), up, pressed, lap, h)) return false;
  Vec3 at = reset_.start(), forward{0, 0, 1};
  // Before any checkpoint has been passed, the ring's start stands in as the target.
  reset_.place(ring.lastPassed.present() ? ring.lastPassed.position() : reset_.start(), at,
               forward);
  placeAtRest(car, controller, at, forward);
  return true;
}

void VehiclePackage::placeAtRest(SceneObject car, CarController& controller, Vec3 at,
                                 Vec3 forward) {
  // Lifts the path point by the centre of mass height plus a small margin, so the body is not
  // placed at road level.
  const float height = controller.params().chassis.comHeight + 0.05f;
  // Yaw is measured from +z toward +x: forward (0, 0, 1) gives 0 and (1, 0, 0) gives a quarter
  // turn.
  const float yaw = std::atan2(forward.x, forward.z);
  world_->placeAtRest(car, {at.x, at.y + height, at.z}, yaw);
  controller.reset();
}

void VehiclePackage::postStep() {
  if (!world_) return;
  for (std::size_t i = 0, n = cars_.size(); i < n; ++i) {
    Car& car = *cars_[i];
    CarController* controller = car.controller();
    if (!controller || !car.object().activeInHierarchy()) continue;
    // The body may be absent even for an active car; its last velocity is then kept.
    if (const VehicleBody* chassis = world_->chassis(car.object())) {
      controller->postStep(*chassis);
      car.setVelocity(chassis->linearVelocity());
    }
  }
}

void VehiclePackage::stepEnded() {
  for (Car* car : cars_) car->takeSnapshot();
}

void VehiclePackage::collisionBegan(const ContactBegin& c) {
  Vehicle* player = playerVehicle();
  if (!player || c.points < 1) return;
  // playerVehicle() returned non-null, so player_ is set and its object present.
  SceneObject self = player_->object();
  SceneObject other;
  Vec3 normal = c.normal;
  if (c.a == self) {
    other = c.b;
  } else if (c.b == self) {
    other = c.a;
    // The normal is given relative to the pair's order, so it is flipped when the player is b;
    // listeners get one orientation either way.
    normal = normal * -1.0f;
  } else {
    return;
  }
  // Other cars and triggers never count as crashes.
  if (other.get<Car>() || (c.a == self ? c.bTrigger : c.aTrigger)) return;
  // An impact exactly at the player's minimum still counts.
  if (c.impactSpeed < player_->minimumImpact) return;
  Collision collision{other, c.point, normal, c.impactSpeed, c.points};
  VehicleSystem::playerCollision.invoke(player, collision);
}

}  // namespace drift
