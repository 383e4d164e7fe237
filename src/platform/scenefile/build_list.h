#pragma once
// The build list, assets/scenes/build.json: {"scenes": [FILE, ...]}, the scene files in build
// order, named relative to the scenes folder.
#include <string>
#include <vector>

namespace drift {

// Parses a build list's `text` (read from `file`, for messages) into scene paths under
// `sceneDir`. False with `error` naming the file and field; `scenes` is then left as it was.
bool parseBuildList(const std::string& text, const std::string& file, const std::string& sceneDir,
                    std::vector<std::string>& scenes, std::string& error);

}  // namespace drift
