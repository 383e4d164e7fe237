#include "platform/reading/json_text.h"

#include <set>
#include <vector>

namespace drift {

namespace {

// Thrown from the parser's callback to stop at the first refused construct.
struct Refused {
  std::string why;
};

// The JSON library's own messages name the position and the last token read: room for the
// first in full, an excerpt of the second.
constexpr std::size_t kLibraryMessageBytes = 240;

}  // namespace

std::string excerpt(const std::string& text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t cut = maxBytes;
  // Never cut inside a UTF-8 sequence.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "...";
}

std::string excerpt(const json& value) {
  // Values are depth-limited when parsed, so dumping one cannot run deep.
  return excerpt(value.dump());
}

bool parseJsonText(const std::string& text, int maxDepth, json& out, std::string& why) {
  if (auto nul = text.find('\0'); nul != std::string::npos)
    return why = "a NUL byte at offset " + std::to_string(nul) + " (not a text file?)", false;
  // One set of keys per open container (empty for arrays), to find duplicate keys.
  std::vector<std::set<std::string>> open;
  auto watch = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        if (static_cast<int>(open.size()) >= maxDepth)
          throw Refused{"nested deeper than " + std::to_string(maxDepth) +
                        " levels, more than this kind of file needs"};
        open.emplace_back();
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        if (!open.empty()) open.pop_back();
        break;
      case json::parse_event_t::key:
        if (!open.empty() && !open.back().insert(parsed.get<std::string>()).second)
          throw Refused{"the key \"" + excerpt(parsed.get<std::string>()) +
                        "\" appears twice in one object"};
        break;
      case json::parse_event_t::value:
        break;
    }
    return true;
  };
  try {
    out = json::parse(text, watch);
  } catch (const Refused& r) {
    why = r.why;
    return false;
  } catch (const json::exception& e) {
    why = "not valid JSON (" + excerpt(e.what(), kLibraryMessageBytes) + ")";
    return false;
  }
  return true;
}

}  // namespace drift
