/*
 * Turns JSON scene files into staged objects, components and scripts in a Runtime, and fills the
 * material library from its own JSON file. build picks a path from the list made by loadBuildList,
 * and buildFile parses it and hands it to a FileLoader. The loader first creates each object with
 * its own data, then links parents, script references and button targets by name, because these
 * may point to objects later in the file. Textures and materials are looked up in the runtime's
 * library while objects are read, so the library has to be loaded before any scene that names
 * them. Errors are returned as text built by Place, and the first one ends the load.
 */
#include "platform/scenefile/scene_file_source.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/audio_source.h"
#include "core/camera.h"
#include "core/collider_shape.h"
#include "core/rigid_body.h"
#include "core/runtime.h"
#include "core/text_label.h"
#include "core/track.h"
#include "core/ui.h"

namespace drift {

using nlohmann::json;

// Returns the candidate with the smallest edit distance to the word, ignoring case, or an empty
// string when none is close enough. On a tie the earlier candidate wins. With no candidates
// bestDistance stays at its maximum, so the result is empty too.
std::string nearestName(const std::string& word, const std::vector<std::string>& candidates) {
  auto distance = [](const std::string& a, const std::string& b) {
    // One row of the edit distance table is enough: row[j] is the cost of turning the letters of a
    // taken so far into the first j letters of b. It starts as 0, 1, 2 and so on, the cost of
    // building b from nothing.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
      std::size_t diag = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= b.size(); ++j) {
        // The old row[j] is saved before it is overwritten, since it becomes the diagonal for the
        // next column. In the minimum below, row[j] still belongs to the previous letter of a
        // while row[j - 1] is already updated. For "colr" against "color" the result is 1, for the
        // one inserted letter.
        std::size_t up = row[j];
        bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                    std::tolower(static_cast<unsigned char>(b[j - 1]));
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
        diag = up;
      }
    }
    return row[b.size()];
  };
  std::string best;
  std::size_t bestDistance = SIZE_MAX;
  for (const auto& c : candidates) {
    std::size_t d = distance(word, c);
    if (d < bestDistance) {
      bestDistance = d;
      best = c;
    }
  }
  // Only a near miss is worth suggesting.
  return bestDistance <= std::max<std::size_t>(2, word.size() / 3) ? best : std::string();
}

namespace {

// The result begins with its own separator and is empty when nothing is near, so callers can
// append it to a message without a check.
std::string didYouMean(const std::string& word, const std::vector<std::string>& candidates) {
  std::string n = nearestName(word, candidates);
  return n.empty() ? std::string() : "; did you mean \"" + n + "\"?";
}

std::string jsonType(const json& v) { return v.type_name(); }

// Where a message points: the file, then the object, then the script and field.
struct Place {
  // Held by reference, so the path string must outlive each Place, including the copies kept in
  // pending references. The empty parts are left out of the message.
  const std::string& file;
  std::string object;
  std::string script;
  std::string field;

  // Builds texts such as: a.json: object "Car", field "tag": expected a string. A script or field
  // part carries a leading comma, so it can also follow the file name directly.
  std::string operator()(const std::string& what) const {
    std::string s = file;
    if (!object.empty()) s += ": object \"" + object + "\"";
    if (!script.empty()) s += ", script " + script;
    if (!field.empty()) s += ", field \"" + field + "\"";
    return s + ": " + what;
  }
};

// Binary mode keeps the bytes as they are on disk. An empty file still counts as read and leaves
// the text empty, which parseJson then reports as invalid JSON.
bool readText(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// Reading and parsing fail with different messages, both starting with the path. The parser's
// exception is turned into an error text here, so callers only test the returned bool.
bool parseJson(const std::string& path, json& out, std::string& error) {
  std::string text;
  if (!readText(path, text)) {
    error = path + ": cannot be read";
    return false;
  }
  try {
    out = json::parse(text);
  } catch (const json::parse_error& e) {
    error = path + ": not valid JSON (" + e.what() + ")";
    return false;
  }
  return true;
}

// All three elements are checked before the assignment, so a refused value leaves the destination
// as it was.
bool readVec3(const json& v, Vec3& out) {
  if (!v.is_array() || v.size() != 3) return false;
  for (const auto& c : v)
    if (!c.is_number()) return false;
  out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  return true;
}

// Reads a component's own settings onto its object.
using ComponentReader = std::function<bool(const json& settings, SceneObject object, Runtime& rt,
                                           const Place& at, std::string& error)>;

// One setting of a component: its name, and how to read it.
struct Setting {
  const char* name;
  std::function<bool(const json&)> read;  // false: the value has the wrong type
  const char* expected;
};

// The loop goes over the keys present in the JSON, not over the known settings, so a setting that
// is left out keeps the value its destination already had. An unknown key is an error rather than
// being skipped, which catches misspelt names.
bool readSettings(const json& s, const char* kind, const std::vector<Setting>& settings,
                  const Place& at, std::string& error) {
  for (const auto& [key, value] : s.items()) {
    Place here = at;
    // The caller's field already names the component, so the key is added to it, as in
    // components.KIND.mass.
    here.field = at.field + "." + key;
    auto it = std::find_if(settings.begin(), settings.end(),
                           [&](const Setting& x) { return key == x.name; });
    if (it == settings.end()) {
      std::vector<std::string> names;
      for (const auto& x : settings) names.push_back(x.name);
      // The comma operator sets the error and then yields false, which lets one return statement
      // do both. The same form is used throughout the readers.
      return error = here(std::string("unknown setting of ") + kind + didYouMean(key, names)),
             false;
    }
    if (!it->read(value))
      return error = here(std::string("expected ") + it->expected + ", found " + jsonType(value)),
             false;
  }
  return true;
}

// The assignment is followed by a comma and true because its own value would be taken as the
// result: a setting of 0 would otherwise be reported as a wrong type. The helpers below rely on
// the same form, and in boolean it keeps a plain false from failing.
Setting number(const char* name, float& dst) {
  return {name, [&dst](const json& v) { return v.is_number() && (dst = v.get<float>(), true); },
          "a number"};
}
// A number written with a fraction or exponent, such as 3.0, is a float to the parser and is
// refused here, even when its value is whole.
Setting integer(const char* name, int& dst) {
  return {name,
          [&dst](const json& v) {
            return v.is_number_integer() && v.get<long long>() >= INT32_MIN &&
                   v.get<long long>() <= INT32_MAX && (dst = v.get<int>(), true);
          },
          "a 32-bit integer"};
}
Setting boolean(const char* name, bool& dst) {
  return {name, [&dst](const json& v) { return v.is_boolean() && (dst = v.get<bool>(), true); },
          "true or false"};
}
Setting text(const char* name, std::string& dst) {
  return {name,
          [&dst](const json& v) { return v.is_string() && (dst = v.get<std::string>(), true); },
          "a string"};
}

// The component is added first so that the settings can be written directly into it. If reading
// then fails, the half-filled camera stays on the object until buildFile discards everything
// staged.
bool readCamera(const json& s, SceneObject o, Runtime& rt, const Place& at, std::string& error) {
  auto& cam = rt.graph().addComponent<Camera>(o);
  std::string target;
  if (!readSettings(s, Camera::kKind,
                    {number("fieldOfView", cam.fieldOfView), number("near", cam.nearPlane),
                     number("far", cam.farPlane), boolean("orthographic", cam.orthographic),
                     number("orthographicSize", cam.orthographicSize), integer("depth", cam.depth),
                     text("renderTarget", target)},
                    at, error))
    return false;
  // The texture is read as a name and looked up only after all settings are in. A missing or empty
  // name skips the lookup and leaves the camera's render target untouched.
  if (!target.empty()) {
    cam.renderTarget = rt.materials().findTexture(target);
    Place here = at;
    here.field = at.field + ".renderTarget";
    if (!cam.renderTarget)
      return error = here("no texture named \"" + target + "\" in the library"), false;
    // The flag tested here is set by loadLibrary for textures that have a renderTarget setting, so
    // a plain colour or file texture cannot be drawn into.
    if (!cam.renderTarget->renderTarget)
      return error = here("texture \"" + target + "\" is not a render texture"), false;
  }
  return true;
}

bool readRigidBody(const json& s, SceneObject o, Runtime& rt, const Place& at, std::string& error) {
  auto& body = rt.graph().addComponent<RigidBody>(o);
  // Locking is a call on the body and not a field, so the setting goes through a local. Writing
  // false is the same as leaving it out: no call is made.
  bool locked = false;
  if (!readSettings(s, RigidBody::kKind,
                    {number("mass", body.mass), boolean("kinematic", body.kinematic),
                     boolean("useGravity", body.useGravity), boolean("rotationLocked", locked)},
                    at, error))
    return false;
  if (locked) body.lockRotation();
  return true;
}

bool readAudioSource(const json& s, SceneObject o, Runtime& rt, const Place& at,
                     std::string& error) {
  // The clip is stored as the text given in the scene and is not opened or looked up while
  // loading.
  auto& audio = rt.graph().addComponent<AudioSource>(o);
  return readSettings(s, AudioSource::kKind,
                      {text("clip", audio.clip), number("volume", audio.volume)}, at, error);
}

Setting vec2(const char* name, Vec2& dst) {
  return {name,
          [&dst](const json& v) {
            if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
              return false;
            dst = {v[0].get<float>(), v[1].get<float>()};
            return true;
          },
          "[x, y] numbers"};
}

// Accepts three or four numbers, and three mean fully opaque: [1, 0.5, 0] becomes red 1, green
// 0.5, blue 0 and alpha 1. The values are not clamped.
Setting color(const char* name, Color& dst) {
  return {name,
          [&dst](const json& v) {
            if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return false;
            for (const json& c : v)
              if (!c.is_number()) return false;
            dst = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
                   v.size() == 4 ? v[3].get<float>() : 1.0f};
            return true;
          },
          "[r, g, b] or [r, g, b, a] numbers"};
}

bool readTextLabel(const json& s, SceneObject o, Runtime& rt, const Place& at, std::string& error) {
  auto& label = rt.graph().addComponent<TextLabel>(o);
  std::string content, align = "center";
  Color c;
  // Remembered separately because an empty string may be given on purpose. Only a label whose
  // settings contain text gets a setText call, so without it the label keeps what it was built
  // with.
  const bool hasText = s.contains("text");
  if (!readSettings(s, TextLabel::kKind,
                    {text("text", content), number("fontSize", label.fontSize),
                     text("align", align), color("color", c)},
                    at, error))
    return false;
  // The position in this list is cast to the Align enum, so its order must match the enum's.
  // "right" is at position 2 and becomes enum value 2. Adding or moving an entry means changing
  // both together.
  static const std::vector<std::string> aligns = {"left", "center", "right"};
  auto it = std::find(aligns.begin(), aligns.end(), align);
  if (it == aligns.end()) {
    Place here = at;
    here.field = at.field + ".align";
    return error = here("expected \"left\", \"center\" or \"right\"" + didYouMean(align, aligns)),
           false;
  }
  label.align = static_cast<TextLabel::Align>(it - aligns.begin());
  // The label keeps its colour as four separate channels, so it is read into a local and copied.
  // The copy also happens when no colour was given, and then the defaults of Color replace the
  // label's own.
  label.r = c.r;
  label.g = c.g;
  label.b = c.b;
  label.a = c.a;
  if (hasText) label.setText(content);
  return true;
}

// Without a control setting the name stays "throttle", which gives enum value 0.
bool readDriveControl(const json& s, SceneObject o, Runtime& rt, const Place& at,
                      std::string& error) {
  auto& c = rt.graph().addComponent<UIDriveControl>(o);
  std::string control = "throttle";
  if (!readSettings(s, UIDriveControl::kKind, {text("control", control)}, at, error)) return false;
  // As with the label alignments, the list position becomes the enum value, so this order must
  // follow UIDriveControl::Control. For example "brake" gives 1 and "reset" gives 5.
  static const std::vector<std::string> controls = {"throttle", "brake",     "left",
                                                    "right",    "handbrake", "reset"};
  auto it = std::find(controls.begin(), controls.end(), control);
  if (it == controls.end()) {
    Place here = at;
    here.field = at.field + ".control";
    return error = here("unknown control \"" + control + "\"" + didYouMean(control, controls)),
           false;
  }
  c.control = static_cast<UIDriveControl::Control>(it - controls.begin());
  return true;
}

bool readUIRect(const json& s, SceneObject o, Runtime& rt, const Place& at, std::string& error) {
  auto& r = rt.graph().addComponent<UIRect>(o);
  return readSettings(s, UIRect::kKind,
                      {vec2("anchor", r.anchor), vec2("pivot", r.pivot), vec2("offset", r.offset),
                       vec2("size", r.size)},
                      at, error);
}

bool readImage(const json& s, SceneObject o, Runtime& rt, const Place& at, std::string& error) {
  auto& img = rt.graph().addComponent<UIImage>(o);
  std::string texture;
  if (!readSettings(s, UIImage::kKind, {color("color", img.color), text("texture", texture)}, at,
                    error))
    return false;
  // Works like the camera's render target, except that any texture in the library will do. An
  // empty name means no lookup, and the image keeps only its colour setting.
  if (!texture.empty()) {
    img.texture = rt.materials().findTexture(texture);
    Place here = at;
    here.field = at.field + ".texture";
    if (!img.texture)
      return error = here("no texture named \"" + texture + "\" in the library"), false;
  }
  return true;
}

Setting vec3(const char* name, Vec3& dst) {
  return {name, [&dst](const json& v) { return readVec3(v, dst); }, "[x, y, z] numbers"};
}

bool readCollider(const json& s, SceneObject o, Runtime& rt, const Place& at, std::string& error) {
  auto& c = rt.graph().addComponent<ColliderShape>(o);
  std::string shape = "box";
  if (!readSettings(s, ColliderShape::kKind,
                    {text("shape", shape), vec3("center", c.center), vec3("size", c.size),
                     number("radius", c.radius), number("height", c.height),
                     boolean("isTrigger", c.isTrigger), number("friction", c.friction),
                     number("restitution", c.restitution)},
                    at, error))
    return false;
  // The order must match ColliderShape::Shape, as the position is cast to it: "capsule" gives 2.
  static const std::vector<std::string> shapes = {"box", "sphere", "capsule"};
  auto it = std::find(shapes.begin(), shapes.end(), shape);
  if (it == shapes.end()) {
    Place here = at;
    here.field = at.field + ".shape";
    return error = here("unknown shape \"" + shape + "\"" + didYouMean(shape, shapes)), false;
  }
  c.shape = static_cast<ColliderShape::Shape>(it - shapes.begin());
  // All the sizes are checked whatever the shape is, so a sphere with a zero in its box size is
  // refused too. The field named in the message is the first bad one in the order radius, height,
  // size: a radius of 0 together with a height of -1 reports the radius.
  if (c.size.x <= 0 || c.size.y <= 0 || c.size.z <= 0 || c.radius <= 0 || c.height <= 0) {
    Place here = at;
    here.field = at.field + (c.radius <= 0 ? ".radius" : c.height <= 0 ? ".height" : ".size");
    return error = here("sizes must be above 0"), false;
  }
  return true;
}

bool readTrack(const json& s, SceneObject o, Runtime& rt, const Place& at, std::string& error) {
  auto& t = rt.graph().addComponent<Track>(o);
  Place here = at;
  here.field = at.field + ".controlPoints";
  // Points are appended while they are checked, so a bad one leaves those before it in the track.
  // This does no harm to the scene, because the failure makes buildFile discard it.
  Setting points{"controlPoints",
                 [&t](const json& v) {
                   if (!v.is_array()) return false;
                   for (const json& p : v) {
                     Vec3 q;
                     if (!readVec3(p, q)) return false;
                     t.controlPoints.push_back(q);
                   }
                   return true;
                 },
                 "a list of [x, y, z] points"};
  if (!readSettings(
          s, Track::kKind,
          {points, number("roadWidth", t.roadWidth), number("barrierHeight", t.barrierHeight),
           number("barrierThickness", t.barrierThickness), number("sampleSpacing", t.sampleSpacing),
           number("groundSize", t.groundSize)},
          at, error))
    return false;
  // The count and range checks run after all settings have been read, so they see the final values
  // whether these came from the file or from the component's defaults.
  if (t.controlPoints.size() < 4)
    return error = here("a closed road needs at least 4 points"), false;
  if (t.roadWidth <= 0 || t.sampleSpacing <= 0)
    return error = at("roadWidth and sampleSpacing must be above 0"), false;
  return true;
}

// Maps the component names allowed in a scene to their readers, and its keys also feed the
// suggestions for unknown names. It is built once, on first use. A new component needs a reader
// and an entry here. The empty reader for the button must never be called, so readObject handles
// that kind before it reaches the call.
const std::map<std::string, ComponentReader>& componentReaders() {
  static const std::map<std::string, ComponentReader> readers = {
      {TextLabel::kKind, readTextLabel},
      {Camera::kKind, readCamera},
      {RigidBody::kKind, readRigidBody},
      {AudioSource::kKind, readAudioSource},
      {ColliderShape::kKind, readCollider},
      {Track::kKind, readTrack},
      {UIRect::kKind, readUIRect},
      {UIImage::kKind, readImage},
      {UIDriveControl::kKind, readDriveControl},
      {UIButton::kKind, nullptr},  // read by the loader: its target is a reference
  };
  return readers;
}

std::vector<std::string> keysOf(const std::map<std::string, ComponentReader>& m) {
  std::vector<std::string> out;
  for (const auto& [k, v] : m) out.push_back(k);
  return out;
}

// A script field that names other objects, kept until all objects exist. The value points into the
// parsed JSON document, so that document must stay alive and unchanged until resolveRef has run.
// The script pointer likewise needs the staged script to stay where it is.
struct PendingRef {
  SceneScript* script;
  const FieldDesc* field;
  const json* value;
  Place at;
};

// Loads one scene file into one runtime. Its lists are never cleared, so a new loader is made for
// each file.
class FileLoader {
 public:
  FileLoader(const std::string& file, const ScriptRegistry& registry, Runtime& rt)
      : file_(file), registry_(registry), rt_(rt) {}

  // On false, objects from the first phase may already be staged; removing them is left to the
  // caller. Checking names and duplicates up front means resolveName can later tell a missing name
  // from an ambiguous one.
  bool load(const json& root, std::string& error) {
    Place at{file_, {}, {}, {}};
    if (!root.is_object()) return error = at("expected an object with \"objects\""), false;
    for (const auto& [key, value] : root.items()) {
      if (key != "objects")
        return error = at("unknown key \"" + key + "\"" + didYouMean(key, {"objects"})), false;
    }
    auto it = root.find("objects");
    if (it == root.end() || !it->is_array())
      return error = at("expected an array \"objects\""), false;
    const json& objects = *it;

    // Names first, so references and parents can be checked for existence and uniqueness.
    for (std::size_t i = 0; i < objects.size(); ++i) {
      const json& o = objects[i];
      // Until its name is known an object is shown by its position counted from 0, so "#3" is the
      // fourth one in the list.
      Place here{file_, "#" + std::to_string(i), {}, {}};
      if (!o.is_object()) return error = here("expected an object, found " + jsonType(o)), false;
      auto n = o.find("name");
      if (n == o.end() || !n->is_string()) {
        here.field = "name";
        return error = here("expected a string"), false;
      }
      names_.push_back(n->get<std::string>());
      // Duplicate names are allowed here. They become an error only when something refers to one
      // of them.
      count_[names_.back()]++;
    }
    // Phase 1: each object's own data.
    for (std::size_t i = 0; i < objects.size(); ++i)
      if (!readObject(objects[i], i, error)) return false;
    // Phase 2: parents and references, now that every object exists.
    for (std::size_t i = 0; i < objects.size(); ++i) {
      auto p = objects[i].find("parent");
      // A missing or null parent leaves the object at the top level.
      if (p == objects[i].end() || p->is_null()) continue;
      Place here{file_, names_[i], {}, "parent"};
      SceneObject parent;
      if (!resolveName(*p, here, parent, error)) return false;
      // Walks up from the new parent before linking, so a loop is never created and the walk
      // itself always ends. If A already has parent B and B asks for parent A, the steps are A,
      // then B, which is the object itself, and the load fails. An object naming itself is caught
      // on the first step.
      for (SceneObject a = parent; a.present(); a = a.parent())
        if (a == handles_[i])
          return error = here("the parent chain loops back to this object"), false;
      rt_.graph().setParent(handles_[i], parent);
    }
    for (const PendingRef& r : refs_)
      if (!resolveRef(r, error)) return false;
    for (const PendingButton& p : buttons_) {
      Place here = p.at;
      here.field = p.at.field + ".target";
      if (!resolveName(*p.target, here, p.button->target, error)) return false;
      // This check has to wait until now, because the target's scripts may be read after the
      // button. The operation itself was already checked against the script type in readButton.
      if (!p.button->target.script(p.button->script))
        return error = here("object \"" + std::string(p.button->target.name()) + "\" carries no " +
                            p.button->script),
               false;
    }
    return true;
  }

 private:
  // Creates one object from its own data, then adds its components and after them its scripts. The
  // parent key is accepted but not read here; load links it later. The order of the steps matters,
  // since components and scripts need the staged object.
  bool readObject(const json& o, std::size_t i, std::string& error) {
    Place at{file_, names_[i], {}, {}};
    static const std::vector<std::string> keys = {"name",   "tag",        "active",
                                                  "parent", "position",   "rotation",
                                                  "scale",  "components", "scripts"};
    for (const auto& [key, value] : o.items()) {
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
        at.field = key;
        return error = at("unknown key" + didYouMean(key, keys)), false;
      }
    }
    SceneGraph::ObjectDesc d;
    d.name = names_[i];
    auto field = [&](const char* k) {
      Place p = at;
      p.field = k;
      return p;
    };
    if (auto t = o.find("tag"); t != o.end()) {
      if (!t->is_string())
        return error = field("tag")("expected a string, found " + jsonType(*t)), false;
      d.tag = t->get<std::string>();
    }
    if (auto a = o.find("active"); a != o.end()) {
      if (!a->is_boolean())
        return error = field("active")("expected true or false, found " + jsonType(*a)), false;
      d.active = a->get<bool>();
    }
    // Each part of the transform is optional, and one that is missing keeps the default from
    // ObjectDesc. Unlike parent, null is not accepted here.
    for (auto [k, dst] :
         {std::pair{"position", &d.position}, {"rotation", &d.eulerAngles}, {"scale", &d.scale}}) {
      if (auto v = o.find(k); v != o.end() && !readVec3(*v, *dst))
        return error = field(k)("expected [x, y, z] numbers"), false;
    }
    SceneObject obj = rt_.stageObject(d);
    // Stored at once so that handles_[i] belongs to names_[i]. resolveName and the parent loop
    // depend on the two lists having the same order and length.
    handles_.push_back(obj);

    if (auto c = o.find("components"); c != o.end()) {
      if (!c->is_object())
        return error = field("components")("expected an object of KIND: {settings}"), false;
      const auto& readers = componentReaders();
      for (const auto& [kind, settings] : c->items()) {
        Place here = at;
        here.field = "components." + kind;
        auto r = readers.find(kind);
        if (r == readers.end())
          return error = here("unknown component" + didYouMean(kind, keysOf(readers))), false;
        if (!settings.is_object()) return error = here("expected an object of settings"), false;
        // The button goes to a member function because it needs the script registry and the list
        // of pending targets, which a ComponentReader does not receive.
        if (kind == UIButton::kKind) {
          if (!readButton(settings, obj, here, error)) return false;
          continue;
        }
        if (!r->second(settings, obj, rt_, here, error)) return false;
      }
    }
    if (auto s = o.find("scripts"); s != o.end()) {
      if (!s->is_array()) return error = field("scripts")("expected an array"), false;
      for (const json& sj : *s)
        if (!readScript(sj, obj, at, error)) return false;
    }
    return true;
  }

  // A button names the operation it calls; the target object is resolved with the references.
  bool readButton(const json& s, SceneObject obj, const Place& at, std::string& error) {
    auto& button = rt_.graph().addComponent<UIButton>(obj);
    static const std::vector<std::string> keys = {"target", "script", "op", "arg", "interactable"};
    // The types of all given settings are checked in this loop, which is why the later reads can
    // fetch their values without testing them again.
    for (const auto& [key, value] : s.items()) {
      Place here = at;
      here.field = at.field + "." + key;
      if (std::find(keys.begin(), keys.end(), key) == keys.end())
        return error = here("unknown setting of Button" + didYouMean(key, keys)), false;
      if ((key == "target" || key == "script" || key == "op") && !value.is_string())
        return error = here("expected a string, found " + jsonType(value)), false;
      if (key == "arg" && (!value.is_number_integer() || value.get<long long>() < INT32_MIN ||
                           value.get<long long>() > INT32_MAX))
        return error = here("expected a 32-bit integer"), false;
      if (key == "interactable" && !value.is_boolean())
        return error = here("expected true or false"), false;
    }
    Place here = at;
    // These three have no default, so each must be present before it is read below.
    for (const char* k : {"target", "script", "op"}) {
      if (!s.contains(k)) {
        here.field = at.field + "." + k;
        return error = here("a button needs \"target\", \"script\" and \"op\""), false;
      }
    }
    button.script = s["script"].get<std::string>();
    const ScriptType* type = registry_.find(button.script);
    here.field = at.field + ".script";
    if (!type)
      return error = here("unknown script \"" + button.script + "\"" +
                          didYouMean(button.script, registry_.names())),
             false;
    const std::string op = s["op"].get<std::string>();
    // The operation is looked up in the script type, not in a script instance, so a wrong name is
    // found even though the target object is not known yet.
    button.op = type->op(op);
    here.field = at.field + ".op";
    if (!button.op) {
      std::vector<std::string> ops;
      for (const auto& o : type->ops) ops.push_back(o.name);
      return error = here(button.script + " has no operation \"" + op + "\"" + didYouMean(op, ops)),
             false;
    }
    // The two must agree: an operation that takes a number needs arg, and one that takes none
    // refuses it. After this check, an arg left out simply becomes 0 below and goes unused.
    if (button.op->takesInt != s.contains("arg"))
      return error = here(button.op->takesInt ? "this operation needs an \"arg\""
                                              : "this operation takes no \"arg\""),
             false;
    button.arg = s.value("arg", 0);
    button.interactable = s.value("interactable", true);
    // Both addresses are used after all other objects have been read, so the component must not
    // move when more are added and the JSON must stay alive.
    buttons_.push_back({&button, &s["target"], at});
    return true;
  }

  // The place is taken by value because it is changed along the way: errors point at "scripts"
  // until the type is known, and then at the script and its field.
  bool readScript(const json& sj, SceneObject obj, Place at, std::string& error) {
    at.field = "scripts";
    if (!sj.is_object()) return error = at("expected {\"type\": NAME, \"fields\": {...}}"), false;
    auto t = sj.find("type");
    if (t == sj.end() || !t->is_string())
      return error = at("a script needs a \"type\" string"), false;
    std::string typeName = t->get<std::string>();
    const ScriptType* type = registry_.find(typeName);
    if (!type)
      return error = at("unknown script \"" + typeName + "\"" +
                        didYouMean(typeName, registry_.names())),
             false;
    at.script = typeName;
    at.field.clear();
    // Unknown keys are refused before the script is made, so a misspelt key does not stage
    // anything.
    for (const auto& [key, value] : sj.items()) {
      if (key != "type" && key != "enabled" && key != "fields") {
        at.field = key;
        return error = at("unknown key" + didYouMean(key, {"type", "enabled", "fields"})), false;
      }
    }
    SceneScript& script = rt_.stageScript(obj, type->make());
    // libraryValue assigns to this script without receiving it as an argument, so it has to be set
    // before any field is read.
    scriptBeingRead_ = &script;
    if (auto e = sj.find("enabled"); e != sj.end()) {
      at.field = "enabled";
      if (!e->is_boolean())
        return error = at("expected true or false, found " + jsonType(*e)), false;
      script.setEnabled(e->get<bool>());
    }
    auto f = sj.find("fields");
    // Without fields the script keeps the values from its own construction, as does any single
    // field that is left out.
    if (f == sj.end()) return true;
    at.field = "fields";
    if (!f->is_object()) return error = at("expected an object of NAME: value"), false;
    for (const auto& [key, value] : f->items()) {
      Place here = at;
      here.field = key;
      const FieldDesc* desc = type->field(key);
      if (!desc) {
        std::vector<std::string> names;
        for (const auto& fd : type->fields) names.push_back(fd.name);
        return error = here("unknown field" + didYouMean(key, names)), false;
      }
      // These kinds name other objects, which may not have been read yet, so they are queued for
      // load to resolve. Even a wrongly typed value is reported only then.
      if (desc->kind == FieldKind::Object || desc->kind == FieldKind::ObjectList ||
          desc->kind == FieldKind::Ref) {
        refs_.push_back({&script, desc, &value, here});
        continue;
      }
      if (desc->kind == FieldKind::Material || desc->kind == FieldKind::Texture ||
          desc->kind == FieldKind::TextureList) {
        if (!libraryValue(*desc, value, here, error)) return false;
        continue;
      }
      FieldValue v;
      if (!plainValue(*desc, value, v)) {
        // A number is shown as written because its type alone would not explain the problem: 2.5
        // for an integer field gives "found 2.5". Other values show only their JSON type.
        return error = here("expected " + std::string(fieldKindName(desc->kind)) + ", found " +
                            (value.is_number() ? value.dump() : jsonType(value))),
               false;
      }
      desc->assign(script, v);
    }
    return true;
  }

  // Materials and textures live in the process-wide library, not in the scene.
  bool libraryValue(const FieldDesc& d, const json& v, const Place& at, std::string& error) {
    MaterialLibrary& lib = rt_.materials();
    auto texture = [&](const json& n, Texture*& out) {
      if (n.is_null()) return out = nullptr, true;
      if (!n.is_string()) return error = at("expected a texture name, found " + jsonType(n)), false;
      out = lib.findTexture(n.get<std::string>());
      if (!out)
        return error = at("no texture named \"" + n.get<std::string>() + "\" in the library"),
               false;
      return true;
    };
    FieldValue value;
    if (d.kind == FieldKind::Material) {
      Material* m = nullptr;
      if (!v.is_null()) {
        if (!v.is_string())
          return error = at("expected a material name, found " + jsonType(v)), false;
        m = lib.findMaterial(v.get<std::string>());
        if (!m)
          return error = at("no material named \"" + v.get<std::string>() + "\" in the library"),
                 false;
      }
      value = m;
    } else if (d.kind == FieldKind::Texture) {
      Texture* t;
      if (!texture(v, t)) return false;
      value = t;
    } else {
      if (!v.is_array())
        return error = at("expected a list of texture names, found " + jsonType(v)), false;
      std::vector<Texture*> list;
      for (const json& n : v) {
        Texture* t;
        if (!texture(n, t)) return false;
        // A null in the list keeps its place as a null entry, so later textures do not move to
        // another position.
        list.push_back(t);
      }
      value = std::move(list);
    }
    d.assign(*scriptBeingRead_, value);
    return true;
  }

  static bool plainValue(const FieldDesc& d, const json& v, FieldValue& out) {
    switch (d.kind) {
      case FieldKind::Int:
        if (!v.is_number_integer()) return false;
        // Numbers the parser stored as unsigned are compared as unsigned, because a very large one
        // such as 18446744073709551615 would turn into -1 as a signed value and pass the range
        // test. 2147483647 is accepted and 2147483648 is refused.
        if (v.is_number_unsigned()
                ? v.get<std::uint64_t>() > INT32_MAX
                : (v.get<std::int64_t>() < INT32_MIN || v.get<std::int64_t>() > INT32_MAX))
          return false;
        out = static_cast<std::int32_t>(v.get<std::int64_t>());
        return true;
      case FieldKind::Float:
        // Whole numbers are accepted too, so 3 is read as 3.0.
        if (!v.is_number()) return false;
        out = v.get<float>();
        return true;
      case FieldKind::Bool:
        if (!v.is_boolean()) return false;
        out = v.get<bool>();
        return true;
      case FieldKind::Text:
        if (!v.is_string()) return false;
        out = v.get<std::string>();
        return true;
      default:
        return false;
    }
  }

  // Null succeeds with an empty object, so callers that treat it differently must test for it
  // first. It can only be used once handles_ is complete, since the index found in names_ is used
  // there directly. With names Car, Wheel and Wheel, "Car" gives handles_[0] and "Wheel" is
  // refused as used by 2 objects.
  bool resolveName(const json& v, const Place& at, SceneObject& out, std::string& error) {
    if (v.is_null()) return out = {}, true;
    if (!v.is_string()) return error = at("expected an object name, found " + jsonType(v)), false;
    std::string name = v.get<std::string>();
    auto c = count_.find(name);
    if (c == count_.end())
      return error = at("no object named \"" + name + "\"" + didYouMean(name, names_)), false;
    if (c->second > 1)
      return error = at("the name \"" + name + "\" is used by " + std::to_string(c->second) +
                        " objects; a referenced name must be unique"),
             false;
    auto i = std::find(names_.begin(), names_.end(), name) - names_.begin();
    out = handles_[static_cast<std::size_t>(i)];
    return true;
  }

  // The field is assigned only after the whole value has been resolved, so a list with one bad
  // name never reaches the script in part.
  bool resolveRef(const PendingRef& r, std::string& error) {
    const json& v = *r.value;
    FieldValue value;
    switch (r.field->kind) {
      case FieldKind::Object: {
        SceneObject o;
        if (!resolveName(v, r.at, o, error)) return false;
        value = o;
        break;
      }
      case FieldKind::ObjectList: {
        if (!v.is_array())
          return error = r.at("expected a list of object names, found " + jsonType(v)), false;
        std::vector<SceneObject> list;
        for (const json& e : v) {
          SceneObject o;
          if (!resolveName(e, r.at, o, error)) return false;
          list.push_back(o);
        }
        value = std::move(list);
        break;
      }
      case FieldKind::Ref: {
        if (v.is_null()) {
          value = SceneObject{};
          break;
        }
        // The scene must state the kind it expects, and it must equal the one declared by the
        // field. The size test refuses any key besides these two.
        const std::string& want = r.field->refKind;
        if (!v.is_object() || !v.contains("object") || !v.contains("component") ||
            !v["component"].is_string() || v.size() != 2)
          return error = r.at("expected {\"object\": NAME, \"component\": \"" + want + "\"}"),
                 false;
        std::string kind = v["component"].get<std::string>();
        if (kind != want)
          return error = r.at("expected a reference to a " + want + ", found \"" + kind + "\""),
                 false;
        SceneObject o;
        if (!resolveName(v["object"], r.at, o, error)) return false;
        // The wanted kind may be the name of a component or of a script, so both are tried. What
        // is stored is the object that carries it, not the component or script itself.
        if (!o.component(want) && !o.script(want))
          return error = r.at("object \"" + std::string(o.name()) + "\" carries no " + want), false;
        value = o;
        break;
      }
      default:
        return false;
    }
    r.field->assign(*r.script, value);
    return true;
  }

  // Refers to the caller's string, as do all the Places made from it.
  const std::string& file_;
  const ScriptRegistry& registry_;
  Runtime& rt_;
  // Filled before any object is staged, in file order, and never changed afterwards.
  std::vector<std::string> names_;
  // How many objects carry each name; a reference is only allowed where this is 1.
  std::map<std::string, int> count_;
  std::vector<SceneObject> handles_;
  std::vector<PendingRef> refs_;
  // A button whose target name is still to be resolved; the place names the component, and load
  // adds the setting to it.
  struct PendingButton {
    UIButton* button;
    const json* target;
    Place at;
  };
  std::vector<PendingButton> buttons_;
  // Set by readScript and valid only while that script's fields are being read.
  SceneScript* scriptBeingRead_ = nullptr;
};

}  // namespace

// The directory is given without a trailing slash, as each path built from it adds its own.
SceneFileSource::SceneFileSource(std::string assetDir, const ScriptRegistry& registry)
    : assetDir_(std::move(assetDir)), registry_(registry) {}

// The order in the file gives the build indices, starting at 0. Only the names are read here; a
// scene that is missing or malformed shows up when it is built.
bool SceneFileSource::loadBuildList(std::string& error) {
  const std::string path = assetDir_ + "/scenes/build.json";
  json root;
  if (!parseJson(path, root, error)) return false;
  // A root that is not an object is treated as if the list were missing, so both cases share one
  // message.
  auto s = root.is_object() ? root.find("scenes") : root.end();
  if (s == root.end() || !s->is_array()) {
    error = path + ": expected {\"scenes\": [FILE, ...]}";
    return false;
  }
  // The new list replaces the old one, so calling this again does not add the scenes twice.
  scenes_.clear();
  for (const json& f : *s) {
    if (!f.is_string()) {
      error = path + ", field \"scenes\": expected file names, found " + jsonType(f);
      return false;
    }
    // Full paths are stored: with the directory "assets", the entry "a.json" becomes
    // "assets/scenes/a.json".
    scenes_.push_back(assetDir_ + "/scenes/" + f.get<std::string>());
  }
  return true;
}

// The comparison is exact, so the path must be written as loadBuildList built it, directory
// included. If a file is listed twice the lower index is returned, and -1 means it is not in the
// list.
int SceneFileSource::buildIndexOf(const std::string& path) const {
  for (std::size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i] == path) return static_cast<int>(i);
  return -1;
}

bool SceneFileSource::build(int buildIndex, Runtime& runtime, std::string& error) {
  if (buildIndex < 0 || buildIndex >= sceneCount()) {
    error = "no scene with build index " + std::to_string(buildIndex);
    return false;
  }
  return buildFile(scenes_[buildIndex], runtime, error);
}

// Textures are read before materials whatever their order in the file, because a material's
// texture is looked up among those already in the library. Entries are written as they are read,
// so a false return can leave earlier ones in place.
bool SceneFileSource::loadLibrary(MaterialLibrary& library, std::string& error) const {
  const std::string path = assetDir_ + "/library.json";
  json root;
  if (!parseJson(path, root, error)) return false;
  Place at{path, {}, {}, {}};
  if (!root.is_object())
    return error = at("expected {\"textures\": {...}, \"materials\": {...}}"), false;
  for (const auto& [key, value] : root.items())
    if (key != "textures" && key != "materials")
      return error = at("unknown key \"" + key + "\"" + didYouMean(key, {"textures", "materials"})),
             false;
  auto color = [](const json& v, Color& c) {
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return false;
    for (const auto& x : v)
      if (!x.is_number()) return false;
    c = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
         v.size() == 4 ? v[3].get<float>() : 1.0f};
    return true;
  };
  if (auto t = root.find("textures"); t != root.end()) {
    if (!t->is_object())
      return error = at("\"textures\": expected an object of NAME: {settings}"), false;
    for (const auto& [name, s] : t->items()) {
      Place here{path, {}, {}, {}};
      here.object = "texture " + name;
      here.field.clear();
      if (!s.is_object())
        return error = here("expected {\"color\": [r, g, b]} or {\"file\": PNG}"), false;
      Texture& tex = library.texture(name);
      for (const auto& [key, v] : s.items()) {
        here.field = key;
        if (key == "color") {
          if (!color(v, tex.color))
            return error = here("expected [r, g, b] or [r, g, b, a] numbers"), false;
        } else if (key == "file") {
          if (!v.is_string()) return error = here("expected a file under assets/"), false;
          tex.file = v.get<std::string>();
        } else if (key == "renderTarget") {
          // Both sides must be whole numbers from 1 to 4096. Setting the flag below is what allows
          // a camera to use this texture as its render target.
          if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() ||
              !v[1].is_number_integer() || v[0].get<int>() < 1 || v[1].get<int>() < 1 ||
              v[0].get<int>() > 4096 || v[1].get<int>() > 4096)
            return error = here("expected [width, height] in pixels"), false;
          tex.renderTarget = true;
          tex.width = v[0].get<int>();
          tex.height = v[1].get<int>();
        } else {
          return error =
                     here("unknown setting" + didYouMean(key, {"color", "file", "renderTarget"})),
                 false;
        }
      }
    }
  }
  if (auto m = root.find("materials"); m != root.end()) {
    if (!m->is_object())
      return error = at("\"materials\": expected an object of NAME: {settings}"), false;
    for (const auto& [name, s] : m->items()) {
      Place here{path, {}, {}, {}};
      here.object = "material " + name;
      if (!s.is_object())
        return error = here("expected {\"texture\": NAME, \"color\": [r, g, b]}"), false;
      Material& mat = library.material(name);
      for (const auto& [key, v] : s.items()) {
        here.field = key;
        if (key == "color") {
          if (!color(v, mat.color))
            return error = here("expected [r, g, b] or [r, g, b, a] numbers"), false;
        } else if (key == "texture") {
          // Null removes the main texture, while leaving the key out keeps whatever the material
          // had.
          if (v.is_null()) {
            mat.setMainTexture(nullptr);
            continue;
          }
          // A value that is not a string ends in the same error as an unknown name. The message
          // prints the raw JSON, so 5 and "5" can be told apart.
          Texture* tex = v.is_string() ? library.findTexture(v.get<std::string>()) : nullptr;
          if (!tex) return error = here("no texture named " + v.dump()), false;
          mat.setMainTexture(tex);
        } else {
          return error = here("unknown setting" + didYouMean(key, {"texture", "color"})), false;
        }
      }
    }
  }
  return true;
}

// The JSON root is declared before the loader and lives until the function ends, which keeps the
// pointers in the loader's pending lists valid. On success the new objects are left staged in the
// runtime.
bool SceneFileSource::buildFile(const std::string& path, Runtime& runtime,
                                std::string& error) const {
  json root;
  if (!parseJson(path, root, error)) return false;
  FileLoader loader(path, registry_, runtime);
  if (!loader.load(root, error)) {
    // The loader may stop after staging some objects, so they are all dropped here and a failed
    // file leaves no partial scene behind.
    runtime.discardStaged();
    return false;
  }
  return true;
}

}  // namespace drift
