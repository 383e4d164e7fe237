/*
 * Turns a JSON Lines script of player input into typed events and replays them against a running
 * game. Parsing makes the checks that need no scene: shape, ranges, frame order, and script and
 * operation names against the registry. It leaves events_ in frame order and steps_ indexed by
 * frame. run() then walks events_ with the cursor next_, which moves forward until the next parse,
 * and looks objects up by name at that moment. The first failure stays in error_ and holds back
 * the events after it. timelineLine() goes the other way, writing an event in the same format.
 */
#include "platform/scenefile/input_timeline.h"

#include <climits>
#include <sstream>

#include "core/ads.h"
#include "core/runtime.h"
#include "core/ui.h"
#include "platform/reading/json_fields.h"
#include "platform/reading/json_text.h"
#include "platform/reading/place.h"
#include "platform/reading/read_file.h"

namespace drift {

namespace {

// The deepest a line needs: the event, its touches, a touch.
constexpr int kLineDepth = 4;
// The last frame a recorded step may be at: 19 hours at 60 frames a second, a bound on the
// table of steps (16 MB) whatever a line says.
constexpr long long kMaxStepFrame = 1 << 22;

// A missing key and a value readFloat refuses both give false; the float itself is dropped, since
// numberOr reads it again later.
bool isNumber(const json& j, const char* key) {
  float f;
  return j.contains(key) && readFloat(j[key], f);
}

// What is wrong with a value that is not a float: its type, or a number beyond float range.
std::string notAFloat(const json& v) {
  // Meant for a value readFloat has just refused: a number such as 1e99 gets the range message, a
  // string such as "1" the type message.
  return v.is_number() ? " is beyond float range" : " must be a number";
}

// Callers have checked the value is a number that fits a float.
float numberOr(const json& j, const char* key, float fallback) {
  // Starting from the fallback means an absent key needs no branch of its own. The result of
  // readFloat is ignored, hence the need for the check beforehand.
  float f = fallback;
  if (j.contains(key)) readFloat(j[key], f);
  return f;
}

}  // namespace

// The path doubles as the name in messages. If the read fails, parse() is not reached and a
// timeline loaded earlier keeps its events.
bool InputTimeline::load(const std::string& path, const ScriptRegistry& registry,
                         std::string& error) {
  std::string text;
  if (!readDataFile(path, kTimelineFileCap, text, error)) return false;
  return parse(text, path, registry, error);
}

// Replaces the previous timeline line by line and stops at the first bad one, so after false
// events_ and steps_ hold just the lines before it. The registry is kept by pointer for run() and
// must outlive the timeline's use. Clearing events_ also ends the life of pointers handed out by
// start() and appliedThisFrame().
bool InputTimeline::parse(const std::string& text, const std::string& name,
                          const ScriptRegistry& registry, std::string& error) {
  name_ = name;
  registry_ = &registry;
  events_.clear();
  steps_.clear();
  next_ = 0;
  std::istringstream lines(text);
  std::string lineText;
  int lineNo = 0;
  // Below any legal frame, so the first event passes the order check whatever its frame.
  long long lastFrame = LLONG_MIN;
  // A value that slips past a check below ends as this line's message, not an abort.
  try {
    while (std::getline(lines, lineText)) {
      ++lineNo;
      // Blank lines are skipped after being counted, so messages still give the line number an
      // editor shows.
      if (lineText.find_first_not_of(" \t\r") == std::string::npos) continue;
      // Returns false so that a check can set the message and leave parse() in one statement.
      auto fail = [&](const std::string& what) {
        error = Place{name, lineNo}(what);
        return false;
      };
      json j;
      std::string why;
      if (!parseJsonText(lineText, kLineDepth, j, why)) return fail(why);
      if (!j.is_object() || !j.contains("frame") || !j["frame"].is_number_integer() ||
          j["frame"].get<long long>() < 0)
        return fail("expected {\"frame\": N, ...} with N a whole number from 0");
      // With "frame" known to be present, two keys leave exactly one for the event. The chain of
      // branches below therefore cannot hide a second event on the line, and an unknown key falls
      // through to its last branch.
      if (j.size() != 2)
        return fail(
            "expected \"frame\" and exactly one of call, press, ad, back, axes, touches, drive, "
            "keys, start, step");
      TimelineEvent e{};
      e.frame = j["frame"].get<long long>();
      e.line = lineNo;
      // Equal frames are allowed and keep file order. run() depends on this order, because it
      // stops at the first event of a later frame.
      if (e.frame < lastFrame)
        return fail("frame " + std::to_string(e.frame) + " goes back from frame " +
                    std::to_string(lastFrame));
      lastFrame = e.frame;

      if (j.contains("call")) {
        const json& c = j["call"];
        e.kind = TimelineEvent::Kind::Call;
        if (!c.is_object() || !c.contains("object") || !c["object"].is_string() ||
            !c.contains("script") || !c["script"].is_string() || !c.contains("op") ||
            !c["op"].is_string())
          return fail("call: expected {\"object\": NAME, \"script\": TYPE, \"op\": NAME}");
        e.object = c["object"].get<std::string>();
        e.script = c["script"].get<std::string>();
        e.op = c["op"].get<std::string>();
        // Checking script and operation here lets run() use both lookups without testing for null.
        // The object can't be checked yet, since it depends on the scene at that frame.
        const ScriptType* type = registry.find(e.script);
        if (!type) return fail("call: no script type \"" + excerpt(e.script) + "\"");
        const OpDesc* op = type->op(e.op);
        if (!op) return fail("call: " + e.script + " has no operation \"" + excerpt(e.op) + "\"");
        // The argument must be present exactly when the operation takes one; neither a missing nor
        // a surplus one is ignored.
        if (c.contains("arg")) {
          if (!op->takesInt) return fail("call: " + e.script + "." + e.op + " takes no argument");
          if (!c["arg"].is_number_integer() || c["arg"].get<long long>() < INT32_MIN ||
              c["arg"].get<long long>() > INT32_MAX)
            return fail("call: \"arg\" must be a 32-bit whole number");
          e.arg = c["arg"].get<std::int32_t>();
          e.hasArg = true;
        } else if (op->takesInt) {
          return fail("call: " + e.script + "." + e.op + " needs an \"arg\"");
        }
        for (const auto& [k, v] : c.items())
          if (k != "object" && k != "script" && k != "op" && k != "arg")
            return fail("call: unknown key \"" + excerpt(k) + "\"");
      } else if (j.contains("axes")) {
        e.kind = TimelineEvent::Kind::Axes;
        if (!j["axes"].is_object()) return fail("axes: expected {NAME: number, ...}");
        for (const auto& [k, v] : j["axes"].items()) {
          float f;
          // A name of 24 bytes still passes; 25 is refused.
          if (k.size() > 24) return fail("axes: the name \"" + excerpt(k) + "\" is too long");
          if (!readFloat(v, f)) return fail("axes: \"" + k + "\"" + notAFloat(v));
          e.axes.emplace_back(k, f);
        }
        if (e.axes.size() > InputSource::kMaxAxes) return fail("axes: too many axes");
      } else if (j.contains("touches")) {
        e.kind = TimelineEvent::Kind::Touches;
        if (!j["touches"].is_array() || j["touches"].size() > InputSource::kMaxTouches)
          return fail("touches: expected a list of at most 10 touches");
        for (const json& t : j["touches"]) {
          if (!t.is_object() || !t.contains("id") || !t["id"].is_number_integer() ||
              !t.contains("phase") || !t["phase"].is_number_integer() || !isNumber(t, "x") ||
              !isNumber(t, "y"))
            return fail("touches: each touch needs \"id\", \"phase\" (0 to 4), \"x\" and \"y\"");
          // The test above settled that both are whole numbers; readInt32 now settles that they
          // fit. The phase range has to hold before the cast to TouchPhase below.
          int id = 0, phase = -1;
          if (!readInt32(t["id"], id)) return fail("touches: \"id\" must be a 32-bit whole number");
          if (!readInt32(t["phase"], phase) || phase < 0 || phase > 4)
            return fail("touches: phase must be 0 to 4");
          // Covers the optional "dx" and "dy" too, so numberOr can read the fields afterwards
          // without meeting a value it would silently replace by the fallback.
          for (const auto& [k, v] : t.items()) {
            if (k != "id" && k != "phase" && k != "x" && k != "y" && k != "dx" && k != "dy")
              return fail("touches: unknown key \"" + excerpt(k) + "\"");
            if (float f; !readFloat(v, f)) return fail("touches: \"" + k + "\"" + notAFloat(v));
          }
          TouchSample s;
          s.fingerId = id;
          s.phase = static_cast<TouchPhase>(phase);
          // "x" and "y" are known to exist here, so their fallback is unused; a touch without "dx"
          // or "dy" gets a movement of 0.
          s.position = {numberOr(t, "x", 0), numberOr(t, "y", 0)};
          s.deltaPosition = {numberOr(t, "dx", 0), numberOr(t, "dy", 0)};
          e.touches.push_back(s);
        }
      } else if (j.contains("drive")) {
        e.kind = TimelineEvent::Kind::Drive;
        const json& d = j["drive"];
        if (!d.is_object())
          return fail(
              "drive: expected {\"throttle\": N, \"brake\": N, \"steer\": N, \"handbrake\": N, "
              "\"reset\": N}");
        for (const auto& [k, v] : d.items()) {
          if (k != "throttle" && k != "brake" && k != "steer" && k != "handbrake" && k != "reset")
            return fail("drive: unknown key \"" + excerpt(k) + "\"");
          if (float f; !readFloat(v, f)) return fail("drive: \"" + k + "\"" + notAFloat(v));
        }
        // The values go in by position, so their order matters. A control left out becomes 0
        // rather than keeping its last value: {"throttle": 1} also releases the brake and centres
        // the steering.
        e.drive = {numberOr(d, "throttle", 0), numberOr(d, "brake", 0), numberOr(d, "steer", 0),
                   numberOr(d, "handbrake", 0), numberOr(d, "reset", 0)};
      } else if (j.contains("keys")) {
        e.kind = TimelineEvent::Kind::Keys;
        const json& k = j["keys"];
        if (!k.is_object()) return fail("keys: expected {\"down\": [...], \"up\": [...]}");
        // Both lists are optional, and several lines or both lists may name the same key.
        for (const auto& [key, list] : k.items()) {
          if (key != "down" && key != "up")
            return fail("keys: unknown key \"" + excerpt(key) + "\"");
          if (!list.is_array()) return fail("keys: \"" + key + "\" must be a list of key names");
          for (const json& n : list) {
            if (!n.is_string() || n.get<std::string>().size() > 24)
              return fail("keys: key names are short strings");
            (key == "down" ? e.keysDown : e.keysUp).push_back(n.get<std::string>());
          }
        }
      } else if (j.contains("press")) {
        e.kind = TimelineEvent::Kind::Press;
        if (!j["press"].is_string())
          return fail("press: expected the name of an object with a button");
        e.object = j["press"].get<std::string>();
      } else if (j.contains("ad")) {
        e.kind = TimelineEvent::Kind::Ad;
        if (!j["ad"].is_string() || (j["ad"] != "close" && j["ad"] != "watch"))
          return fail("ad: expected \"close\" or \"watch\" (the full-screen ad on top)");
        e.adAction = j["ad"].get<std::string>();
      } else if (j.contains("back")) {
        e.kind = TimelineEvent::Kind::Back;
        if (j["back"] != true) return fail("back: expected true (the back key)");
      } else if (j.contains("start")) {
        e.kind = TimelineEvent::Kind::Start;
        const json& st = j["start"];
        // Both conditions are needed: a start line on frame 0 but after another event is refused
        // as well. start() relies on this and looks at the first event alone.
        if (e.frame != 0 || !events_.empty())
          return fail("start: only the first line may say how the run began");
        if (!st.is_object() || !st.contains("scene") || !st["scene"].is_string() ||
            (st.contains("autopilot") && !st["autopilot"].is_boolean()))
          return fail("start: expected {\"scene\": N|FILE, \"autopilot\": true|false}");
        for (const auto& [k, v] : st.items())
          if (k != "scene" && k != "autopilot")
            return fail("start: unknown key \"" + excerpt(k) + "\"");
        e.scene = st["scene"].get<std::string>();
        e.autopilot = st.value("autopilot", false);
      } else if (j.contains("step")) {
        e.kind = TimelineEvent::Kind::Step;
        // Written as !(dt > 0) so that a NaN would fail too. Keeping 0 out leaves it free to mean
        // "no step recorded" in steps_.
        if (!readFloat(j["step"], e.dt) || !(e.dt > 0) || e.dt > 1)
          return fail("step: expected the frame's time step in seconds, above 0 and at most 1");
        // Must come before the resize below, whose size is taken straight from the line's frame.
        if (e.frame > kMaxStepFrame)
          return fail("step: frame " + std::to_string(e.frame) +
                      " is beyond the last a recording may "
                      "have (" +
                      std::to_string(kMaxStepFrame) + ")");
        // The table ends right after the last recorded frame, so a size above this frame means it
        // already has a step. With steps at 0 and 3, the size goes from 1 to 4, and another step
        // for 3 fails because 4 > 3.
        if (static_cast<long long>(steps_.size()) > e.frame)
          return fail("step: a second step for frame " + std::to_string(e.frame));
        // Fills skipped frames with 0, then the push puts dt at index e.frame. Steps at 0 and 3
        // leave 0 at indexes 1 and 2. Frames never go back, so this cannot shrink the table.
        steps_.resize(static_cast<std::size_t>(e.frame), 0.0f);
        steps_.push_back(e.dt);
      } else {
        return fail(
            "expected one of call, press, ad, back, axes, touches, drive, keys, start, step");
      }
      events_.push_back(std::move(e));
    }
  } catch (const json::exception& ex) {
    error = Place{name, lineNo}("bad data (" + excerpt(ex.what(), 240) + ")");
    return false;
  }
  return true;
}

// Applies the events of the clock's current frame and moves next_ past them. A failure returns
// before next_ advances, and since error_ is tested in the loop, later calls apply nothing more.
void InputTimeline::run(Runtime& rt) {
  InputSource& in = rt.input();
  if (!afterPlatform_) in.clearTouches();  // touches last one frame only
  // Holds pointers into events_, good until the next run() or parse().
  applied_.clear();
  const long long frame = rt.clock().frameCount();
  for (; next_ < events_.size() && events_[next_].frame <= frame && error_.empty(); ++next_) {
    const TimelineEvent& e = events_[next_];
    // Passed over without effect and without being listed as applied, so a run starting at frame
    // 100 does not fire the events of 0 to 99 at once.
    if (e.frame < frame) continue;  // a frame before this run's start
    // Start and Step describe the run rather than act on it, so they stay out of the applied list.
    // Other events are listed before they act, including one that then fails.
    if (e.kind != TimelineEvent::Kind::Start && e.kind != TimelineEvent::Kind::Step)
      applied_.push_back(&e);
    switch (e.kind) {
      case TimelineEvent::Kind::Start:
      case TimelineEvent::Kind::Step:
        break;
      case TimelineEvent::Kind::Call: {
        SceneObject o = rt.graph().find(e.object);
        if (!o) {
          error_ = Place{name_, e.line}("no object named \"" + e.object + "\" at frame " +
                                        std::to_string(frame));
          return;
        }
        SceneScript* s = o.script(e.script);
        if (!s) {
          error_ = Place{name_, e.line}("object \"" + e.object + "\" carries no " + e.script);
          return;
        }
        // parse() found both the type and the operation in this same registry, so neither lookup
        // is tested. An operation without an argument is passed 0.
        registry_->find(e.script)->op(e.op)->call(*s, e.arg);
        break;
      }
      case TimelineEvent::Kind::Press: {
        // As a tap on the button would: only a shown, interactable button does anything.
        SceneObject o = rt.graph().find(e.object);
        const auto* button = o.get<UIButton>();
        if (!button) {
          error_ = Place{name_, e.line}("no object named \"" + e.object +
                                        "\" with a button at frame " + std::to_string(frame));
          return;
        }
        // A hidden button is no error: the press does nothing and the timeline goes on.
        if (o.activeInHierarchy()) button->press();
        break;
      }
      case TimelineEvent::Kind::Ad:
        // What the player does on the ad's screen; nothing when no ad is showing.
        if (AdService* ads = rt.ads()) {
          // "watch" runs the ad to its end and then closes it, in that order; "close" goes
          // straight to closing.
          if (e.adAction == "watch") ads->watchToEnd();
          ads->closeShown();
        }
        break;
      case TimelineEvent::Kind::Back:
        // Without a handler from setBackKey() the event has no effect.
        if (backKey_) backKey_(rt);
        break;
      case TimelineEvent::Kind::Axes:
        for (const auto& [n, v] : e.axes) in.setAxis(n, v);
        break;
      case TimelineEvent::Kind::Touches:
        // Adds to what is already there, so two touches lines of one frame combine.
        for (const auto& t : e.touches) in.addTouch(t);
        break;
      case TimelineEvent::Kind::Drive:
        // Replaces all the controls at once, so the last drive line of a frame wins.
        in.drive = e.drive;
        break;
      case TimelineEvent::Kind::Keys:
        // Presses go before releases, so a key in both lists ends with the release.
        for (const auto& k : e.keysDown) in.setKey(k, true);
        for (const auto& k : e.keysUp) in.setKey(k, false);
        break;
    }
  }
}

// Null when the timeline is empty or opens with another event. The pointer goes into events_ and
// lasts until the next parse.
const TimelineEvent* InputTimeline::start() const {
  return !events_.empty() && events_[0].kind == TimelineEvent::Kind::Start ? &events_[0] : nullptr;
}

// Negative frames, frames past the table and gaps in it all give 0, which no recorded step can
// equal.
float InputTimeline::stepOf(long long frame) const {
  return frame >= 0 && frame < static_cast<long long>(steps_.size())
             ? steps_[static_cast<std::size_t>(frame)]
             : 0.0f;
}

// One past the last frame with a step, gaps included: steps at 0 and 3 give 4.
long long InputTimeline::recordedFrames() const { return static_cast<long long>(steps_.size()); }

// Writes "frame" and one event key, the two keys parse() insists on. A new Kind needs a case here,
// in parse() and in run().
std::string timelineLine(const TimelineEvent& e) {
  json j;
  j["frame"] = e.frame;
  switch (e.kind) {
    case TimelineEvent::Kind::Call: {
      json c = {{"object", e.object}, {"script", e.script}, {"op", e.op}};
      // Written only when it was given, because parse() refuses an argument for an operation that
      // takes none.
      if (e.hasArg) c["arg"] = e.arg;
      j["call"] = c;
      break;
    }
    case TimelineEvent::Kind::Axes: {
      // Made an object up front so that an event without axes is written as {} and not null, which
      // parse() would refuse.
      json a = json::object();
      for (const auto& [n, v] : e.axes) a[n] = v;
      j["axes"] = a;
      break;
    }
    case TimelineEvent::Kind::Touches: {
      json list = json::array();
      for (const TouchSample& t : e.touches)
        list.push_back({{"id", t.fingerId},
                        {"phase", static_cast<int>(t.phase)},
                        {"x", t.position.x},
                        {"y", t.position.y},
                        {"dx", t.deltaPosition.x},
                        {"dy", t.deltaPosition.y}});
      j["touches"] = list;
      break;
    }
    case TimelineEvent::Kind::Drive:
      j["drive"] = {{"throttle", e.drive.throttle},
                    {"brake", e.drive.brake},
                    {"steer", e.drive.steer},
                    {"handbrake", e.drive.handbrake}};
      // Leaving out a 0 loses nothing, since parse() reads a missing control as 0.
      if (e.drive.reset != 0) j["drive"]["reset"] = e.drive.reset;  // older recordings have none
      break;
    case TimelineEvent::Kind::Keys:
      j["keys"] = {{"down", e.keysDown}, {"up", e.keysUp}};
      break;
    case TimelineEvent::Kind::Press:
      j["press"] = e.object;
      break;
    case TimelineEvent::Kind::Ad:
      j["ad"] = e.adAction;
      break;
    case TimelineEvent::Kind::Back:
      j["back"] = true;
      break;
    case TimelineEvent::Kind::Start:
      j["start"] = {{"scene", e.scene}, {"autopilot", e.autopilot}};
      break;
    case TimelineEvent::Kind::Step:
      j["step"] = e.dt;
      break;
  }
  // dump() without an indent puts everything on one line and escapes line breaks inside strings,
  // as a line-based format requires.
  return j.dump();
}

}  // namespace drift
