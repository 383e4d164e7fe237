/*
 * Turns a car's JSON text into a CarParams, refusing the text at the first fault with a message
 * that says where it lies. readCarParams fills a local CarParams: it takes the name first, then
 * builds a table of sections and fields whose number rows point into that local. The JSON is
 * walked against this table, and the row's kind picks the reader that checks and stores the value.
 * Once the fields are in, checkTogether compares them with each other, and only then is the result
 * copied to the caller.
 */
#include "platform/cardata/car_data.h"

#include <cmath>
#include <sstream>
#include <vector>

#include "platform/reading/json_fields.h"
#include "platform/reading/json_text.h"
#include "platform/reading/nearest_name.h"
#include "platform/reading/place.h"
#include "platform/reading/read_file.h"

namespace drift {

namespace {

// One field of a section and how to read it.
struct Field {
  enum Kind { kNumber, kSize, kCurve, kRatios };
  const char* key;
  Kind kind;
  float* value;  // kNumber
  // Bounds for a kNumber value, and for each element of a kSize or kRatios array. A kCurve row
  // leaves them at 0 because readCurve carries its own rpm and torque limits.
  float lo, hi;
};

// Maps a key at the root of the file to the rows allowed inside its object; a key with no row here
// is refused as unknown.
struct Section {
  const char* key;
  std::vector<Field> fields;
};

// Keeps the address of v, not its value, so the row is good only while the CarParams it was built
// from stays in place.
Field num(const char* key, float& v, float lo, float hi) {
  return {key, Field::kNumber, &v, lo, hi};
}

// Ranges are what the physics can stand, wider than any car in the line-up uses.
std::vector<Section> sectionsOf(CarParams& p) {
  // A field can be set from a file only if it has a row here, under the exact key the file uses.
  // The three rows with a null pointer hold arrays; readCarParams names their targets itself, so a
  // new array field needs a case there as well as a row.
  return {
      {"body",
       {num("mass", p.body.mass, 300, 5000),
        {"colliderSize", Field::kSize, nullptr, 0.2f, 10},
        num("colliderOffset", p.body.colliderOffset, -1, 1),
        num("colliderChamfer", p.body.colliderChamfer, 0, 1),
        num("colliderRounding", p.body.colliderRounding, 0, 1),
        num("friction", p.body.friction, 0, 2),
        num("restitution", p.body.restitution, 0, 1),
        num("minimumImpact", p.body.minimumImpact, 0, 100)}},
      {"look",
       {num("length", p.look.length, 1, 10), num("width", p.look.width, 0.5f, 4),
        num("height", p.look.height, 0.3f, 4)}},
      {"chassis",
       {num("wheelbase", p.chassis.wheelbase, 1, 5),
        num("frontTrack", p.chassis.frontTrack, 0.5f, 3),
        num("rearTrack", p.chassis.rearTrack, 0.5f, 3),
        num("frontWeight", p.chassis.frontWeight, 0.3f, 0.7f),
        num("comHeight", p.chassis.comHeight, 0.1f, 2),
        num("rollCentre", p.chassis.rollCentre, 0, 1)}},
      {"wheels",
       {num("radius", p.wheels.radius, 0.1f, 1), num("inertia", p.wheels.inertia, 0.05f, 20),
        num("hardpointHeight", p.wheels.hardpointHeight, 0.1f, 3),
        num("restLength", p.wheels.restLength, 0.02f, 1),
        num("minLength", p.wheels.minLength, 0, 1),
        num("minGroundNormal", p.wheels.minGroundNormal, 0, 1)}},
      {"suspension",
       {num("frontSpring", p.suspension.frontSpring, 1000, 1e6f),
        num("rearSpring", p.suspension.rearSpring, 1000, 1e6f),
        num("bumpDamping", p.suspension.bumpDamping, 0, 1e5f),
        num("reboundDamping", p.suspension.reboundDamping, 0, 1e5f),
        num("frontAntiRoll", p.suspension.frontAntiRoll, 0, 1e6f),
        num("rearAntiRoll", p.suspension.rearAntiRoll, 0, 1e6f)}},
      {"tire",
       {num("mu", p.tire.mu, 0.1f, 3), num("peakSlipRatio", p.tire.peakSlipRatio, 0.01f, 1),
        num("peakSlip", p.tire.peakSlip, 0.01f, 1),
        // B = tan(π / 2C) needs 1 < C < 2.
        num("shape", p.tire.shape, 1.05f, 1.95f),
        num("loadSensitivity", p.tire.loadSensitivity, 0, 0.5f),
        num("referenceLoad", p.tire.referenceLoad, 100, 1e5f),
        num("maxLoad", p.tire.maxLoad, 100, 1e6f), num("grip", p.tire.grip, 0.3f, 2),
        num("rearGrip", p.tire.rearGrip, 0.3f, 2), num("crawlSpeed", p.tire.crawlSpeed, 0.1f, 10),
        num("rollingResistance", p.tire.rollingResistance, 0, 0.2f)}},
      {"drift",
       {num("slipThreshold", p.drift.slipThreshold, 0.05f, 2),
        num("slipFloorSpeed", p.drift.slipFloorSpeed, 0.1f, 10)}},
      {"engine",
       {{"torqueCurve", Field::kCurve, nullptr, 0, 0},
        num("torqueScale", p.engine.torqueScale, 0.1f, 5),
        num("fuelCutRpm", p.engine.fuelCutRpm, 1000, 30000),
        num("idleRpm", p.engine.idleRpm, 100, 10000),
        num("inertia", p.engine.inertia, 0, 5)}},
      {"gearbox",
       {{"ratios", Field::kRatios, nullptr, 0.2f, 10},
        num("reverse", p.gearbox.reverse, 0.2f, 10),
        num("finalDrive", p.gearbox.finalDrive, 0.5f, 15),
        num("efficiency", p.gearbox.efficiency, 0.1f, 1),
        num("upshiftRpm", p.gearbox.upshiftRpm, 500, 30000),
        num("downshiftRpm", p.gearbox.downshiftRpm, 100, 30000),
        num("shiftInterval", p.gearbox.shiftInterval, 0, 5),
        num("reverseSpeed", p.gearbox.reverseSpeed, 0.01f, 10),
        num("reverseDelay", p.gearbox.reverseDelay, 0, 10)}},
      {"brakes",
       {num("front", p.brakes.front, 0, 1e5f), num("rear", p.brakes.rear, 0, 1e5f),
        num("handbrake", p.brakes.handbrake, 0, 1e5f)}},
      {"aero", {num("drag", p.aero.drag, 0, 10)}},
      {"steering",
       {num("maxLock", p.steering.maxLock, 1, 89),
        num("lockSpeed", p.steering.lockSpeed, 0.5f, 200),
        num("minLock", p.steering.minLock, 0, 89), num("rate", p.steering.rate, 0.1f, 100),
        num("returnRate", p.steering.returnRate, 0.1f, 100)}},
      {"assists",
       {num("tractionLimiter", p.assists.tractionLimiter, 0, 1),
        num("countersteer", p.assists.countersteer, 0, 1),
        num("spinGuard", p.assists.spinGuard, 0, 1),
        num("yawDamping", p.assists.yawDamping, 0, 1),
        num("slideGuard", p.assists.slideGuard, 0, 1),
        num("tractionSteer", p.assists.tractionSteer, 0, 1),
        num("tractionSideRatio", p.assists.tractionSideRatio, 0, 1),
        num("tractionSlip", p.assists.tractionSlip, 0.01f, 5),
        num("tractionSlipCap", p.assists.tractionSlipCap, 0.01f, 10),
        num("tractionBand", p.assists.tractionBand, 0.01f, 5),
        num("countersteerGain", p.assists.countersteerGain, 0, 1.5f),
        num("spinGuardStart", p.assists.spinGuardStart, 0, 90),
        num("spinGuardEnd", p.assists.spinGuardEnd, 0, 90),
        num("spinGuardYawRate", p.assists.spinGuardYawRate, 0, 50),
        num("yawDampingRate", p.assists.yawDampingRate, 0, 20),
        num("slideGuardStart", p.assists.slideGuardStart, 0, 90),
        num("slideGuardEnd", p.assists.slideGuardEnd, 0, 90),
        num("slideGuardRate", p.assists.slideGuardRate, 0, 100),
        num("slideGuardCloseRate", p.assists.slideGuardCloseRate, 0, 100),
        num("slideGuardCloseFree", p.assists.slideGuardCloseFree, 0, 1000),
        num("slideGuardSpeed", p.assists.slideGuardSpeed, 0, 50),
        num("padDeadZone", p.assists.padDeadZone, 0, 0.9f),
        num("padCurve", p.assists.padCurve, 0.2f, 5)}},
  };
}

// Tests type, then fit in a float, then range, and writes out only when all three pass. With mass
// bounded by 300 and 5000, a value of 250 is turned down at the last test and the mass stays as it
// was.
bool readNumber(const json& v, float lo, float hi, float& out, const Place& at,
                std::string& error) {
  if (!v.is_number())
    return error = at("expected a number, found " + std::string(v.type_name())), false;
  float x;
  if (!readFloat(v, x)) return error = at("value " + excerpt(v) + " does not fit a float"), false;
  if (std::string bad = outOfRange(x, lo, hi); !bad.empty()) return error = at(bad), false;
  out = x;
  return true;
}

// Reads into a copy of the engine and stores it back whole at the end. The copy carries over
// torqueScale, idleRpm and the other engine fields already read, so it does not matter whether the
// curve comes before or after them in the file.
bool readCurve(const json& v, CarEngineParams& e, const Place& at, std::string& error) {
  const int maxPoints = CarEngineParams::kMaxPoints;
  if (!v.is_array())
    return error = at("expected an array of [rpm, N·m] pairs, found " + std::string(v.type_name())),
           false;
  if (v.size() < 2 || v.size() > static_cast<std::size_t>(maxPoints))
    return error = at("expected 2 to " + std::to_string(maxPoints) + " points, found " +
                      std::to_string(v.size())),
           false;
  CarEngineParams out = e;
  // Clears the default curve first; a file with fewer points would otherwise leave old points
  // behind the new ones, past pointCount.
  out.torqueCurve = {};
  out.pointCount = static_cast<int>(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    const json& pt = v[i];
    std::string which = "point " + std::to_string(i) + ": ";
    TorquePoint tp;
    if (!pt.is_array() || pt.size() != 2 || !readFloat(pt[0], tp.rpm) ||
        !readFloat(pt[1], tp.torque))
      return error = at(which + "expected [rpm, N·m]"), false;
    // Stated as not-inside rather than outside, so a NaN, which fails both comparisons, would be
    // refused too.
    if (!(tp.rpm >= 0 && tp.rpm <= 30000))
      return error = at(which + "rpm " + numberText(tp.rpm) + " is out of range " +
                        rangeText(0, 30000)),
             false;
    if (!(tp.torque >= 0 && tp.torque <= 5000))
      return error = at(which + "torque " + numberText(tp.torque) + " is out of range " +
                        rangeText(0, 5000)),
             false;
    // Strictly rising, so equal rpm is refused as well: [[1000, 200], [1000, 250]] fails at point
    // 1. Neighbouring points therefore differ in rpm, and a division by their gap cannot be by
    // zero.
    if (i > 0 && tp.rpm <= out.torqueCurve[i - 1].rpm)
      return error = at(which + "rpm must rise from point to point"), false;
    out.torqueCurve[i] = tp;
  }
  e = out;
  return true;
}

bool readRatios(const json& v, const Field& f, CarGearboxParams& g, const Place& at,
                std::string& error) {
  const int gears = CarGearboxParams::kGears;
  if (!v.is_array())
    return error = at("expected an array of " + std::to_string(gears) + " numbers, found " +
                      std::string(v.type_name())),
           false;
  if (v.size() != static_cast<std::size_t>(gears))
    return error = at("expected " + std::to_string(gears) + " ratios, found " +
                      std::to_string(v.size())),
           false;
  std::array<float, CarGearboxParams::kGears> r{};
  for (int i = 0; i < gears; ++i) {
    // A fresh copy per element, so the index is added to the plain field name each time:
    // ratios[0], then ratios[1], not ratios[0][1].
    Place here = at;
    here.field += "[" + std::to_string(i) + "]";
    if (!readNumber(v[i], f.lo, f.hi, r[i], here, error)) return false;
    // r[i] was stored by the call above, and i > 0 keeps the first gear from looking before the
    // array. Ratios 3.2 and 2.1 pass; 3.2 followed by 3.2 fails at ratios[1].
    if (i > 0 && r[i] >= r[i - 1])
      return error = here("each gear must be taller than the one before (a smaller ratio)"), false;
  }
  g.ratios = r;
  return true;
}

// Each element is held to the row's bounds and reported by its own index, such as colliderSize[2]
// for the length; out changes only when all three pass.
bool readSize(const json& v, const Field& f, Vec3& out, const Place& at, std::string& error) {
  if (!v.is_array() || v.size() != 3)
    return error = at("expected [width, height, length], found " + std::string(v.type_name())),
           false;
  float c[3];
  for (int i = 0; i < 3; ++i) {
    Place here = at;
    here.field += "[" + std::to_string(i) + "]";
    if (!readNumber(v[i], f.lo, f.hi, c[i], here, error)) return false;
  }
  out = {c[0], c[1], c[2]};
  return true;
}

// Checks between fields, each reported against the field that has to give.
bool checkTogether(const CarParams& p, Place at, std::string& error) {
  // at is this function's own copy, so the lambda can point it at the failing field while the file
  // and car name set by the caller stay in the message.
  auto fail = [&](const char* section, const char* field, const std::string& what) {
    at.section = section;
    at.field = field;
    error = at(what);
    return false;
  };
  // These rules run on the merged values, defaults included, so a file that sets one field can
  // fail against another it does not mention. For a collider 1.8 wide and 1.0 high the limit is
  // 0.5 * 1.0 = 0.5: a chamfer of 0.49 passes and 0.5 fails.
  if (p.body.colliderChamfer >= 0.5f * std::fmin(p.body.colliderSize.x, p.body.colliderSize.y))
    return fail("body", "colliderChamfer",
                "must be below half the collider's width and height (" +
                    numberText(0.5f * std::fmin(p.body.colliderSize.x, p.body.colliderSize.y)) +
                    ")");
  if (p.wheels.minLength >= p.wheels.restLength)
    return fail("wheels", "minLength",
                "must be below restLength (" + numberText(p.wheels.restLength) + ")");
  if (p.wheels.hardpointHeight <= p.wheels.radius)
    return fail("wheels", "hardpointHeight",
                "must be above the wheel radius (" + numberText(p.wheels.radius) + ")");
  if (p.engine.idleRpm >= p.engine.fuelCutRpm)
    return fail("engine", "idleRpm",
                "must be below fuelCutRpm (" + numberText(p.engine.fuelCutRpm) + ")");
  if (p.gearbox.downshiftRpm >= p.gearbox.upshiftRpm)
    return fail("gearbox", "downshiftRpm",
                "must be below upshiftRpm (" + numberText(p.gearbox.upshiftRpm) + ")");
  if (p.gearbox.upshiftRpm >= p.engine.fuelCutRpm)
    return fail("gearbox", "upshiftRpm",
                "must be below the engine's fuelCutRpm (" + numberText(p.engine.fuelCutRpm) + ")");
  // Unlike the other pairs, this one lets the two values be equal. Their ranges overlap, 0 to 89
  // and 1 to 89, so the range checks alone cannot keep the order.
  if (p.steering.minLock > p.steering.maxLock)
    return fail("steering", "minLock",
                "must not exceed maxLock (" + numberText(p.steering.maxLock) + ")");
  // Strict here and in the next pair, so that end minus start stays above zero.
  if (p.assists.spinGuardStart >= p.assists.spinGuardEnd)
    return fail("assists", "spinGuardStart",
                "must be below spinGuardEnd (" + numberText(p.assists.spinGuardEnd) + ")");
  if (p.assists.slideGuardStart >= p.assists.slideGuardEnd)
    return fail("assists", "slideGuardStart",
                "must be below slideGuardEnd (" + numberText(p.assists.slideGuardEnd) + ")");
  return true;
}

}  // namespace

// readDataFile sets error itself when it fails; the path goes on to name the text in later
// messages.
bool loadCarParams(const std::string& path, CarParams& out, std::string& error) {
  std::string text;
  if (!readDataFile(path, kCarFileCap, text, error)) return false;
  return parseCarParams(text, path, out, error);
}

namespace {

// The order matters: the name is read before the sections so later messages can carry it, and the
// checks between fields wait until the last field is in, as keys may come in any order.
bool readCarParams(const std::string& text, const std::string& path, CarParams& out,
                   std::string& error) {
  Place at{path};
  at.kind = "car";
  // The deepest a car needs: root, a section, the torque curve, a point.
  constexpr int kCarDepth = 6;
  json root;
  std::string why;
  if (!parseJsonText(text, kCarDepth, root, why)) return error = path + ": " + why, false;
  if (!root.is_object())
    return error = at("expected an object, found " + std::string(root.type_name())), false;

  // Starts from the values CarParams is built with; a section or field absent from the file keeps
  // them.
  CarParams p;
  {
    Place here = at;
    here.field = "name";
    auto it = root.find("name");
    if (it == root.end()) return error = here("missing; every car needs a name"), false;
    if (!it->is_string() || it->get<std::string>().empty())
      return error = here("expected a non-empty string, found " + std::string(it->type_name())),
             false;
    p.name = it->get<std::string>();
    at.object = p.name;
  }

  // The rows point into p, so p has to stay this one object until the walk is over; writing
  // through a row is what fills it.
  std::vector<Section> sections = sectionsOf(p);
  std::vector<std::string> topNames{"name"};
  for (const auto& s : sections) topNames.push_back(s.key);

  for (const auto& [key, value] : root.items()) {
    if (key == "name") continue;
    const Section* section = nullptr;
    for (const auto& s : sections)
      if (key == s.key) section = &s;
    if (!section) {
      Place here = at;
      here.field = key;
      return error = here("unknown section" + didYouMean(key, topNames)), false;
    }
    Place sectionAt = at;
    sectionAt.section = key;
    if (!value.is_object()) {
      return error = sectionAt("expected an object, found " + std::string(value.type_name())),
             false;
    }
    std::vector<std::string> fieldNames;
    for (const auto& f : section->fields) fieldNames.push_back(f.key);
    for (const auto& [fieldKey, fieldValue] : value.items()) {
      Place here = sectionAt;
      here.field = fieldKey;
      const Field* field = nullptr;
      for (const auto& f : section->fields)
        if (fieldKey == f.key) field = &f;
      if (!field)
        return error = here("unknown field of " + key + didYouMean(fieldKey, fieldNames)), false;
      bool ok = false;
      switch (field->kind) {
        case Field::kNumber:
          ok = readNumber(fieldValue, field->lo, field->hi, *field->value, here, error);
          break;
        case Field::kSize:
          ok = readSize(fieldValue, *field, p.body.colliderSize, here, error);
          break;
        case Field::kCurve:
          ok = readCurve(fieldValue, p.engine, here, error);
          break;
        case Field::kRatios:
          ok = readRatios(fieldValue, *field, p.gearbox, here, error);
          break;
      }
      if (!ok) return false;
    }
  }
  if (!checkTogether(p, at, error)) return false;
  out = p;
  return true;
}

}  // namespace

// The read is handed to guardedRead as a callable. The lambda holds references to the parameters,
// so it has to run before this function returns.
bool parseCarParams(const std::string& text, const std::string& path, CarParams& out,
                    std::string& error) {
  return guardedRead(path, error, [&] { return readCarParams(text, path, out, error); });
}

}  // namespace drift
