#pragma once
// Where an error message points, for every loader: the file (and line, for line-based formats),
// then the object or car, the script, and the field. One format keeps every message alike:
//   FILE[:LINE]: object "NAME", script TYPE, field "FIELD": what went wrong
#include <string>
#include <utility>

namespace drift {

struct Place {
  explicit Place(std::string fileName, int lineNo = 0) : file(std::move(fileName)), line(lineNo) {}

  std::string file;
  int line = 0;                 // 1-based; 0 for whole-file formats
  const char* kind = "object";  // what `object` names: "object" in scenes, "car" in car data
  std::string object;
  std::string script;
  std::string section;  // car data: the field is shown as section.field
  std::string field;

  // A copy pointing at another field.
  Place at(std::string fieldName) const {
    Place p = *this;
    p.field = std::move(fieldName);
    return p;
  }
  std::string operator()(const std::string& what) const;
};

}  // namespace drift
