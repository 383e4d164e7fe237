#include "platform/scenefile/build_list.h"

#include "platform/reading/json_text.h"

namespace drift {

bool parseBuildList(const std::string& text, const std::string& file, const std::string& sceneDir,
                    std::vector<std::string>& scenes, std::string& error) {
  json root;
  std::string why;
  if (!parseJsonText(text, root, why)) return error = file + ": " + why, false;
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
