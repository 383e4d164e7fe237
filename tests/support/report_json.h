#pragma once
// Reading a --report json object in tests.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace drift::test {

// The report's object of that name; a test failure and an empty object when there is none.
inline nlohmann::json reportObject(const nlohmann::json& report, const std::string& name) {
  for (const auto& o : report["objects"])
    if (o["name"] == name) return o;
  ADD_FAILURE() << "no object " << name;
  return nlohmann::json::object();
}

}  // namespace drift::test
