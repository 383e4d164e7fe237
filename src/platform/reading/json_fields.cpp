#include "platform/reading/json_fields.h"

#include <algorithm>
#include <climits>

#include "platform/reading/nearest_name.h"

namespace drift {

bool readVec3(const json& v, Vec3& out) {
  if (!v.is_array() || v.size() != 3) return false;
  for (const auto& c : v)
    if (!c.is_number()) return false;
  out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  return true;
}

bool readVec2(const json& v, Vec2& out) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
  out = {v[0].get<float>(), v[1].get<float>()};
  return true;
}

bool readColor(const json& v, Color& out) {
  if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return false;
  for (const json& c : v)
    if (!c.is_number()) return false;
  out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
         v.size() == 4 ? v[3].get<float>() : 1.0f};
  return true;
}

bool readInt32(const json& v, int& out) {
  if (!v.is_number_integer() || v.get<long long>() < INT32_MIN || v.get<long long>() > INT32_MAX)
    return false;
  out = v.get<int>();
  return true;
}

Setting number(const char* name, float& dst) {
  return {name, [&dst](const json& v) { return v.is_number() && (dst = v.get<float>(), true); },
          "a number"};
}
Setting integer(const char* name, int& dst) {
  return {name, [&dst](const json& v) { return readInt32(v, dst); }, "a 32-bit integer"};
}
Setting boolean(const char* name, bool& dst) {
  return {name, [&dst](const json& v) { return v.is_boolean() && (dst = v.get<bool>(), true); },
          "true or false"};
}
Setting text(const char* name, std::string& dst) {
  return {name,
          [&dst](const json& v) { return v.is_string() && (dst = v.get<std::string>(), true); },
          "a string"};
}
Setting vec2(const char* name, Vec2& dst) {
  return {name, [&dst](const json& v) { return readVec2(v, dst); }, "[x, y] numbers"};
}
Setting vec3(const char* name, Vec3& dst) {
  return {name, [&dst](const json& v) { return readVec3(v, dst); }, "[x, y, z] numbers"};
}
Setting color(const char* name, Color& dst) {
  return {name, [&dst](const json& v) { return readColor(v, dst); },
          "[r, g, b] or [r, g, b, a] numbers"};
}

bool readSettings(const json& s, const char* kind, const std::vector<Setting>& settings,
                  const Place& at, std::string& error) {
  for (const auto& [key, value] : s.items()) {
    Place here = at.at(at.field + "." + key);
    auto it = std::find_if(settings.begin(), settings.end(),
                           [&](const Setting& x) { return key == x.name; });
    if (it == settings.end()) {
      std::vector<std::string> names;
      for (const auto& x : settings) names.push_back(x.name);
      return error = here(std::string("unknown setting of ") + kind + didYouMean(key, names)),
             false;
    }
    if (!it->read(value))
      return error = here(std::string("expected ") + it->expected + ", found " + jsonType(value)),
             false;
  }
  return true;
}

}  // namespace drift
