/*
 * Turns the JSON text of a build list into scene paths and stops at the first thing that does not
 * fit, with a message that starts with the file's name. The paths gather in a local list that
 * replaces the caller's only after the last entry has passed.
 */
#include "platform/scenefile/build_list.h"

#include "platform/reading/json_text.h"
#include "platform/reading/nearest_name.h"

namespace drift {

namespace {

// The deepest a build list needs: the root and its list of names.
constexpr int kBuildListDepth = 2;

}  // namespace

bool parseBuildList(const std::string& text, const std::string& file, const std::string& sceneDir,
                    std::vector<std::string>& scenes, std::string& error) {
  json root;
  std::string why;
  if (!parseJsonText(text, kBuildListDepth, root, why)) return error = file + ": " + why, false;
  if (root.is_object())
    for (const auto& [key, value] : root.items())
      if (key != "scenes")
        return error =
                   file + ": unknown key \"" + excerpt(key) + "\"" + didYouMean(key, {"scenes"}),
               false;
  // A root that is not an object takes end() here, so it gets the same message as a missing list.
  auto s = root.is_object() ? root.find("scenes") : root.end();
  if (s == root.end() || !s->is_array())
    return error = file + ": expected {\"scenes\": [FILE, ...]}", false;
  std::vector<std::string> out;
  for (const json& f : *s) {
    if (!f.is_string())
      return error = file + ", field \"scenes\": expected file names, found " + jsonType(f), false;
    out.push_back(sceneDir + "/" + f.get<std::string>());
  }
  scenes = std::move(out);
  return true;
}

}  // namespace drift
