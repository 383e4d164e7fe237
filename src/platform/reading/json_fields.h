#pragma once
// Typed readers of JSON values, shared by the loaders: each checks the value's type and shape
// and reads it, or returns false and leaves the destination alone.
#include <functional>
#include <string>
#include <vector>

#include "core/material_library.h"
#include "core/math.h"
#include "platform/reading/json_text.h"
#include "platform/reading/place.h"

namespace drift {

bool readVec3(const json& v, Vec3& out);
bool readVec2(const json& v, Vec2& out);
// [r, g, b] or [r, g, b, a]; alpha defaults to 1.
bool readColor(const json& v, Color& out);
// A whole number that fits 32 bits.
bool readInt32(const json& v, int& out);

// One setting of a component: its name, and how to read it.
struct Setting {
  const char* name;
  std::function<bool(const json&)> read;  // false: the value has the wrong type
  const char* expected;
};

Setting number(const char* name, float& dst);
Setting integer(const char* name, int& dst);
Setting boolean(const char* name, bool& dst);
Setting text(const char* name, std::string& dst);
Setting vec2(const char* name, Vec2& dst);
Setting vec3(const char* name, Vec3& dst);
Setting color(const char* name, Color& dst);

// Reads every key of `s` with the setting of that name; an unknown key or a value of the wrong
// type fails with a message at `at`.field + "." + key naming `kind`.
bool readSettings(const json& s, const char* kind, const std::vector<Setting>& settings,
                  const Place& at, std::string& error);

}  // namespace drift
