/*
 * Builds an error message's prefix from whichever parts of a Place are set, then appends what went
 * wrong.
 */
#include "platform/reading/place.h"

#include "platform/reading/json_text.h"

namespace drift {

std::string Place::operator()(const std::string& what) const {
  std::string s = file;
  if (line > 0) s += ":" + std::to_string(line);
  // The first part follows a colon and later ones a comma, as in a.json:3: object "A", field "x":
  // bad.
  const char* sep = ": ";
  auto add = [&](const std::string& part) {
    s += sep + part;
    sep = ", ";
  };
  if (!object.empty()) add(std::string(kind) + " \"" + excerpt(object) + "\"");
  if (!script.empty()) add("script " + excerpt(script));
  if (!field.empty())
    add("field \"" + excerpt(section.empty() ? field : section + "." + field) + "\"");
  else if (!section.empty())
    add("section \"" + excerpt(section) + "\"");
  return s + ": " + what;
}

}  // namespace drift
