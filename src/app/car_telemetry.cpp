/*
 * Builds one JSON object by appending to a single string, with no JSON library. Small helpers
 * write numbers, vectors, member names and quoted names; line() calls them in a fixed order, first
 * for the clock, then the car, then the lap. The same members are written whether or not a car or
 * lap is found, so a reader can rely on their presence.
 */
#include "app/car_telemetry.h"

#include <cmath>
#include <cstdio>

#include "core/ring_state.h"
#include "core/runtime.h"

namespace drift {

namespace {

// The longest %.7g text, such as -1.234568e-308, has 14 characters, so buf never cuts it short and
// n is the true length.
void addNumber(std::string& out, double v) {
  char buf[32];
  // JSON has no infinities or NaNs; a car flung that far reads as null.
  const int n = std::isfinite(v) ? std::snprintf(buf, sizeof buf, "%.7g", v)
                                 : std::snprintf(buf, sizeof buf, "null");
  out.append(buf, static_cast<std::size_t>(n));
}

void addVector(std::string& out, Vec3 v) {
  out += '[';
  addNumber(out, v.x);
  out += ',';
  addNumber(out, v.y);
  out += ',';
  addNumber(out, v.z);
  out += ']';
}

// Starts with a comma, so a member must already stand before it, and the name goes in unescaped.
void addField(std::string& out, const char* name) {
  out += ",\"";
  out += name;
  out += "\":";
}

// Quotes and backslashes get a backslash; control characters are dropped. The unsigned cast keeps
// UTF-8 bytes, which may be negative as char.
void addName(std::string& out, std::string_view name) {
  out += '"';
  for (char c : name) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  out += '"';
}

const CarSnapshot* playerCar(Runtime& rt) {
  for (const CarSnapshot* car : rt.vehicles().carSnapshots())
    if (car->player && car->object.present()) return car;
  return nullptr;
}

}  // namespace

// The returned reference is to line_, which the next call overwrites.
const std::string& CarTelemetry::line(Runtime& rt, long long frame, bool runOver) {
  std::string& out = line_;
  out.clear();
  out += "{\"frame\":";
  addNumber(out, static_cast<double>(frame));
  addField(out, "time");
  addNumber(out, rt.clock().time());

  // Without a player's car (a menu scene) the car's fields read as a car at rest at the origin.
  CarSnapshot none;
  const CarSnapshot* found = playerCar(rt);
  const CarSnapshot& car = found ? *found : none;
  const Vec3 forward = car.rotation * Vec3{0, 0, 1}, up = car.rotation * Vec3{0, 1, 0};
  int grounded = 0;
  // Testing found keeps a default snapshot's wheels from counting as grounded.
  for (const WheelSnapshot& w : car.wheels) grounded += w.contact && found ? 1 : 0;
  addField(out, "position");
  addVector(out, car.position);
  addField(out, "forward");
  addVector(out, forward);
  addField(out, "up");
  addVector(out, up);
  addField(out, "velocity");
  addVector(out, car.velocity);
  addField(out, "speed");
  addNumber(out, length(car.velocity));
  addField(out, "forwardSpeed");
  // Signed, unlike speed: negative when the car moves backwards.
  addNumber(out, dot(car.velocity, forward));
  addField(out, "slipAngle");
  addNumber(out, degrees(car.slipAngle));
  addField(out, "gear");
  addNumber(out, found ? car.gear : 0);
  addField(out, "rpm");
  addNumber(out, car.rpm);
  addField(out, "drifting");
  out += car.drifting ? "true" : "false";
  addField(out, "wheelsOnGround");
  addNumber(out, grounded);

  RingState ring;
  const bool lap = currentRingState(rt.scripts(), ring);
  addField(out, "lap");
  addNumber(out, lap ? ring.lap : 0);
  addField(out, "nextCheckpoint");
  // A lap that is not running, or has no next ring, writes null here while the lap number still
  // stands.
  if (lap && ring.running && ring.next.present()) {
    out += "{\"name\":";
    addName(out, ring.next.name());
    out += ",\"position\":";
    addVector(out, ring.next.position());
    out += '}';
  } else {
    out += "null";
  }
  addField(out, "runOver");
  out += runOver ? "true" : "false";
  out += '}';
  return out;
}

}  // namespace drift
