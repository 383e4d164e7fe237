#pragma once
// Typed readers of JSON values, shared by the loaders: each checks the value's type, shape and
// range and reads it, or fails and leaves the destination alone. Every float is checked to fit
// a float (1e39 would become infinity), every size and count read from data has a stated range.
#include <functional>
#include <string>
#include <vector>

#include "core/material_library.h"
#include "core/math.h"
#include "platform/reading/json_text.h"
#include "platform/reading/place.h"

namespace drift {

// A number that fits a float (the JSON library reads every number as a double).
bool readFloat(const json& v, float& out);
// [x, y, z] / [x, y] numbers, each within [-limit, limit].
bool readVec3(const json& v, Vec3& out, float limit = 3.4e38f);
bool readVec2(const json& v, Vec2& out, float limit = 3.4e38f);
// [r, g, b] or [r, g, b, a]; alpha defaults to 1.
bool readColor(const json& v, Color& out);
// A whole number that fits 32 bits.
bool readInt32(const json& v, int& out);

// "value X is out of range [LO, HI]" when `v` is outside; "" when inside.
std::string outOfRange(float v, float lo, float hi);
std::string numberText(float v);
// "[LO, HI]".
std::string rangeText(float lo, float hi);

// One setting of a component: its name, and how to read it.
struct Setting {
  const char* name;
  // "" when read; else what is wrong, such as "expected a number, found string".
  std::function<std::string(const json&)> read;
};

Setting number(const char* name, float& dst);
Setting number(const char* name, float& dst, float lo, float hi);
Setting integer(const char* name, int& dst);
Setting boolean(const char* name, bool& dst);
Setting text(const char* name, std::string& dst);
Setting vec2(const char* name, Vec2& dst, float limit = 3.4e38f);
Setting vec3(const char* name, Vec3& dst, float limit = 3.4e38f);
Setting color(const char* name, Color& dst);
// A setting whose reader says only whether the value had the right type and shape.
Setting shaped(const char* name, std::function<bool(const json&)> read, const char* expected);

// Reads every key of `s` with the setting of that name; an unknown key or a bad value fails
// with a message at `at`.field + "." + key naming `kind`.
bool readSettings(const json& s, const char* kind, const std::vector<Setting>& settings,
                  const Place& at, std::string& error);

}  // namespace drift
