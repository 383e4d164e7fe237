#include "platform/reading/json_text.h"

#include "platform/reading/read_file.h"

namespace drift {

bool parseJsonText(const std::string& text, json& out, std::string& why) {
  try {
    out = json::parse(text);
  } catch (const json::parse_error& e) {
    why = std::string("not valid JSON (") + e.what() + ")";
    return false;
  }
  return true;
}

bool readJsonFile(const std::string& path, json& out, std::string& error) {
  std::string text, why;
  if (!readDataFile(path, text, error)) return false;
  if (!parseJsonText(text, out, why)) return error = path + ": " + why, false;
  return true;
}

}  // namespace drift
