/*
 * Checks JSON values and stores them in typed destinations. The Setting makers wrap these readers
 * in closures that return an empty string on success or a message on failure, and readSettings
 * picks one by key for each entry. The closures hold references to their destinations, so those
 * must outlive the settings.
 */
#include "platform/reading/json_fields.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <sstream>

#include "platform/reading/nearest_name.h"

namespace drift {

bool readFloat(const json& v, float& out) {
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  // Tested before the cast, since converting a double beyond float's range is undefined. The
  // negated form refuses NaN as well.
  if (!(std::fabs(d) <= FLT_MAX)) return false;
  out = static_cast<float>(d);
  return true;
}

namespace {

// Fills `out` as it goes, so a failure at the third element leaves the first two written. Callers
// therefore pass a local array and copy it out only on success.
bool readFloats(const json& v, float* out, std::size_t n, float limit) {
  if (!v.is_array() || v.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (!readFloat(v[i], out[i]) || !(std::fabs(out[i]) <= limit)) return false;
  return true;
}

std::string expected(const char* what, const json& v) {
  return std::string("expected ") + what + ", found " + jsonType(v);
}

// Meant for a value readFloat has refused: a number that got here, such as 1e39, was of the right
// type but too large.
std::string notAFloat(const json& v) {
  return v.is_number() ? "value " + excerpt(v) + " does not fit a float" : expected("a number", v);
}

}  // namespace

bool readVec3(const json& v, Vec3& out, float limit) {
  float c[3];
  if (!readFloats(v, c, 3, limit)) return false;
  out = {c[0], c[1], c[2]};
  return true;
}

bool readVec2(const json& v, Vec2& out, float limit) {
  float c[2];
  if (!readFloats(v, c, 2, limit)) return false;
  out = {c[0], c[1]};
  return true;
}

bool readColor(const json& v, Color& out) {
  // Alpha starts at 1 and keeps that value when only three numbers are read. The size check comes
  // before the read, so no more than four are written here.
  float c[4] = {0, 0, 0, 1};
  if (!v.is_array() || (v.size() != 3 && v.size() != 4) || !readFloats(v, c, v.size(), FLT_MAX))
    return false;
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

bool readInt32(const json& v, int& out) {
  if (!v.is_number_integer()) return false;
  // Unsigned values are compared as unsigned, because one above the int64 range would turn
  // negative if read as signed and could pass. So 3000000000 fails here, while 5.0 has already
  // failed as not an integer.
  if (v.is_number_unsigned()
          ? v.get<std::uint64_t>() > INT32_MAX
          : (v.get<std::int64_t>() < INT32_MIN || v.get<std::int64_t>() > INT32_MAX))
    return false;
  out = static_cast<int>(v.get<std::int64_t>());
  return true;
}

// The stream's default precision gives six significant digits: 0.1f reads "0.1" and 1234567 reads
// "1.23457e+06".
std::string numberText(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

std::string rangeText(float lo, float hi) {
  return "[" + numberText(lo) + ", " + numberText(hi) + "]";
}

std::string outOfRange(float v, float lo, float hi) {
  // Both ends are allowed. NaN fails both comparisons and is reported as out of range.
  if (v >= lo && v <= hi) return {};
  return "value " + numberText(v) + " is out of range " + rangeText(lo, hi);
}

Setting number(const char* name, float& dst) {
  return {name, [&dst](const json& v) {
            float x;
            if (!readFloat(v, x)) return notAFloat(v);
            dst = x;
            return std::string();
          }};
}
// The value is stored only once the range check has passed, so a refused number leaves `dst` as it
// was.
Setting number(const char* name, float& dst, float lo, float hi) {
  return {name, [&dst, lo, hi](const json& v) {
            float x;
            if (!readFloat(v, x)) return notAFloat(v);
            std::string bad = outOfRange(x, lo, hi);
            if (bad.empty()) dst = x;
            return bad;
          }};
}
// `read` both checks and stores, and its false becomes the "expected ..." message. `what` is kept
// as a bare pointer, so it must outlive the setting, as a string literal does.
Setting shaped(const char* name, std::function<bool(const json&)> read, const char* what) {
  return {name, [read = std::move(read), what](const json& v) {
            return read(v) ? std::string() : expected(what, v);
          }};
}
Setting integer(const char* name, int& dst) {
  return shaped(
      name, [&dst](const json& v) { return readInt32(v, dst); }, "a 32-bit integer");
}
Setting boolean(const char* name, bool& dst) {
  return shaped(
      name, [&dst](const json& v) { return v.is_boolean() && (dst = v.get<bool>(), true); },
      "true or false");
}
Setting text(const char* name, std::string& dst) {
  return shaped(
      name, [&dst](const json& v) { return v.is_string() && (dst = v.get<std::string>(), true); },
      "a string");
}
Setting vec2(const char* name, Vec2& dst, float limit) {
  return shaped(
      name, [&dst, limit](const json& v) { return readVec2(v, dst, limit); },
      limit < FLT_MAX ? "[x, y] numbers within the scene's bounds" : "[x, y] numbers");
}
Setting vec3(const char* name, Vec3& dst, float limit) {
  return shaped(
      name, [&dst, limit](const json& v) { return readVec3(v, dst, limit); },
      limit < FLT_MAX ? "[x, y, z] numbers within the scene's bounds" : "[x, y, z] numbers");
}
Setting color(const char* name, Color& dst) {
  return shaped(
      name, [&dst](const json& v) { return readColor(v, dst); },
      "[r, g, b] or [r, g, b, a] numbers");
}

// Stops at the first bad entry, and settings already read keep their new values: if the second of
// three keys fails, the first stays stored and the third is never read. Keys that are absent leave
// their destinations alone, so an empty object succeeds.
bool readSettings(const json& s, const char* kind, const std::vector<Setting>& settings,
                  const Place& at, std::string& error) {
  for (const auto& [key, value] : s.items()) {
    // The message's place is the parent field plus the key, so key "mass" under field "body" is
    // reported at "body.mass".
    Place here = at.at(at.field + "." + key);
    auto it = std::find_if(settings.begin(), settings.end(),
                           [&key = key](const Setting& x) { return key == x.name; });
    if (it == settings.end()) {
      // The list of names is needed only for the suggestion, so it is built only on this failing
      // path.
      std::vector<std::string> names;
      for (const auto& x : settings) names.push_back(x.name);
      return error = here(std::string("unknown setting of ") + kind + didYouMean(key, names)),
             false;
    }
    if (std::string bad = it->read(value); !bad.empty()) return error = here(bad), false;
  }
  return true;
}

}  // namespace drift
