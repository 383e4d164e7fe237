#include "app/url_options.h"

namespace drift {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding: '+' is a space, %HH a byte; a broken escape stays as written.
std::string decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 &&
               hexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A relative path of plain names: no root, no "." or "..", no empty part, no byte that a file
// name in the assets does not use.
bool insideAssets(const std::string& path) {
  if (path.empty() || path.size() > 200) return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view part(path.data() + start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '.' || c == '_' || c == '-'))
        return false;
    start = end + 1;
  }
  return true;
}

bool isIndex(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool parse(const std::vector<std::string>& args, Options& out, std::string& error) {
  std::vector<const char*> argv{"drift"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return parseCommandLine(static_cast<int>(argv.size()), argv.data(), out, error);
}

}  // namespace

void optionsFromQuery(std::string_view query, const std::string& assets, Options& options,
                      std::vector<std::string>& notes) {
  if (!query.empty() && query[0] == '?') query.remove_prefix(1);
  // The taken parameters as command-line words: each new one is checked together with those
  // before it, so that options which exclude each other are caught as on the command line.
  std::vector<std::string> args;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view item = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (item.empty()) continue;
    const std::size_t eq = item.find('=');
    const std::string name = decode(item.substr(0, eq));
    const bool hasValue = eq != std::string_view::npos;
    const std::string value = hasValue ? decode(item.substr(eq + 1)) : std::string();
    const std::string shown = "URL parameter \"" + std::string(item) + "\"";

    std::vector<std::string> words;
    if (name == "autopilot") {
      if (hasValue && value != "1" && value != "true") {
        notes.push_back(shown + " ignored: autopilot takes no value, 1 or true");
        continue;
      }
      words = {"--autopilot"};
    } else if (name == "frames" || name == "seconds" || name == "ppi" || name == "size") {
      words = {"--" + name, value};
    } else if (name == "scene" && isIndex(value)) {
      words = {"--scene", value};
    } else if (name == "scene" || name == "replay" || name == "input") {
      if (!insideAssets(value)) {
        notes.push_back(shown + " ignored: expected a file inside the game's assets, like " +
                        (name == "scene" ? "scenes/garage.json" : "replays/demo.replay"));
        continue;
      }
      words = {"--" + name, assets + "/" + value};
    } else {
      notes.push_back(shown +
                      " ignored: a page takes scene, autopilot, replay, input, frames, "
                      "seconds, ppi and size");
      continue;
    }
    std::vector<std::string> tried = args;
    tried.insert(tried.end(), words.begin(), words.end());
    Options checked = options;
    std::string error;
    if (!parse(tried, checked, error)) {
      notes.push_back(shown + " ignored: " + error);
      continue;
    }
    args = std::move(tried);
  }
  std::string error;
  parse(args, options, error);  // checked word by word above: cannot fail
}

}  // namespace drift
