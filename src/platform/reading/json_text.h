#pragma once
// Parsing JSON text for every loader, and the small helpers their messages share.
//
// Data files come from players and mods as well as from us, so parsing refuses what no format
// of ours needs: nesting deeper than the format's own limit (a deep value would otherwise blow
// the stack where it is walked or printed), a key given twice in one object (JSON takes the
// last silently), a NUL byte, and any exception of the JSON library (numbers beyond double
// range, ...) becomes a message instead of an abort.
#include <nlohmann/json.hpp>
#include <string>

namespace drift {

using nlohmann::json;

// Parses `text`, allowing at most `maxDepth` nested arrays and objects (the root counts as 1).
// False with `why` set to a description without a position prefix, such as
// "not valid JSON (...)", for the caller to place.
bool parseJsonText(const std::string& text, int maxDepth, json& out, std::string& why);

// At most a short excerpt of a value's text for a message, so a bad value of a megabyte does
// not become a message of a megabyte.
std::string excerpt(const std::string& text, std::size_t maxBytes = 60);
std::string excerpt(const json& value);

// The JSON type of a value as messages name it ("string", "number", ...).
inline std::string jsonType(const json& v) { return v.type_name(); }

// Runs `read` and turns an exception of the JSON library (a value that slipped past a type
// check) into "FILE: bad data (...)" instead of an abort.
template <class Read>
bool guardedRead(const std::string& file, std::string& error, Read&& read) {
  try {
    return read();
  } catch (const json::exception& e) {
    error = file + ": bad data (" + excerpt(e.what(), 240) + ")";
    return false;
  }
}

}  // namespace drift
