#pragma once
// Parsing JSON text for every loader, and the small helpers their messages share.
#include <nlohmann/json.hpp>
#include <string>

namespace drift {

using nlohmann::json;

// Parses `text`. False with `why` set to a description without a position prefix, such as
// "not valid JSON (...)", for the caller to place.
bool parseJsonText(const std::string& text, json& out, std::string& why);

// Reads the file and parses it: false with `error` = "PATH: why".
bool readJsonFile(const std::string& path, json& out, std::string& error);

// The JSON type of a value as messages name it ("string", "number", ...).
inline std::string jsonType(const json& v) { return v.type_name(); }

}  // namespace drift
