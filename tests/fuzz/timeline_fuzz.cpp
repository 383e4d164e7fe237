// Timelines and replays (a replay is a timeline with a start line and steps): any bytes parse
// to events or to one error, and a replay's questions are answered for every frame it holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/script_catalog.h"
#include "core/script_registry.h"
#include "platform/scenefile/input_timeline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace drift;
  static const ScriptRegistry& registry = []() -> const ScriptRegistry& {
    static ScriptRegistry r;
    registerGameScripts(r);
    return r;
  }();
  InputTimeline timeline;
  std::string error;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!timeline.parse(text, "fuzz.jsonl", registry, error)) return 0;
  (void)timeline.start();
  const long long frames = timeline.recordedFrames();
  for (long long f = 0; f < frames && f < 100000; ++f) (void)timeline.stepOf(f);
  return 0;
}
