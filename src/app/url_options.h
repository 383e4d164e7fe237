#pragma once
// The page's address as a command line: `?scene=3&autopilot` is `--scene 3 --autopilot`. Only
// the options that mean something in a page are taken (scene, autopilot, replay, input, frames,
// seconds, ppi, size), each checked as the command line checks it; a file is a path inside the
// preloaded assets, so no address can reach anything else. Whatever is refused is named in `notes`
// and otherwise ignored: a bad address still opens the game.
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"

namespace drift {

// `query` is the address's part after '?' (a leading '?' is skipped); `assets` is the folder the
// preloaded assets are mounted at. Fills `options` on top of what it holds.
void optionsFromQuery(std::string_view query, const std::string& assets, Options& options,
                      std::vector<std::string>& notes);

}  // namespace drift
