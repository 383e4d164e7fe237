/*
 * Turns a parsed scene document into staged objects of a Runtime and stops at the first fault,
 * with a message built from a Place. FileLoader::load goes over the object list in passes: it
 * collects the names, stages each object with its components and scripts, then links parents,
 * script references and button targets. The passes share parallel lists, where one index means the
 * same object in the JSON array, the names and the handles. Values that name other objects wait in
 * queues as pointers into the JSON, so the document must stay unchanged until load returns.
 */
#include "platform/scenefile/scene_loader.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <vector>

#include "core/ui.h"
#include "platform/reading/json_fields.h"
#include "platform/reading/nearest_name.h"
#include "platform/scenefile/component_readers.h"

namespace drift {

namespace {

// A script field whose value names scene objects, held until resolveRef can look them up. The
// value points into the caller's JSON and the script is the staged instance, so neither may move
// while the entry waits. The place is a copy, because the reading code goes on to change its own.
struct PendingRef {
  SceneScript* script;
  const FieldDesc* field;
  const json* value;
  Place at;
};

// Good for one load only: the name, handle and pending lists grow and are not cleared, so a second
// file would be read against the first one's indexes.
class FileLoader {
 public:
  // Keeps references to all three arguments, so they must outlive the loader.
  FileLoader(const std::string& file, const ScriptRegistry& registry, Runtime& rt)
      : file_(file), registry_(registry), rt_(rt) {}

  // Failing returns here use the comma operator: the message is assigned to error, then false is
  // the value returned.
  bool load(const json& root, std::string& error) {
    Place at{file_};
    if (!root.is_object()) return error = at("expected an object with \"objects\""), false;
    // Unknown keys are refused before the search for "objects", so a misspelt key gets a
    // suggestion and not just the message about a missing array.
    for (const auto& [key, value] : root.items()) {
      if (key != "objects")
        return error = at("unknown key \"" + excerpt(key) + "\"" + didYouMean(key, {"objects"})),
               false;
    }
    auto it = root.find("objects");
    // An empty array is accepted: each later loop then does nothing and the load succeeds with no
    // objects.
    if (it == root.end() || !it->is_array())
      return error = at("expected an array \"objects\""), false;
    const json& objects = *it;

    // Names first, so references and parents can be checked for existence and uniqueness.
    for (std::size_t i = 0; i < objects.size(); ++i) {
      const json& o = objects[i];
      Place here{file_};
      // The name is not known yet, so messages use the zero-based position: the third object is
      // "#2".
      here.object = "#" + std::to_string(i);
      if (!o.is_object()) return error = here("expected an object, found " + jsonType(o)), false;
      auto n = o.find("name");
      if (n == o.end() || !n->is_string()) {
        here.field = "name";
        return error = here("expected a string"), false;
      }
      // One entry is added per object, duplicates included, so that names_[i] belongs to
      // objects[i]. Two objects may share a name as long as nothing refers to it; the count lets
      // resolveName refuse it then.
      names_.push_back(n->get<std::string>());
      count_[names_.back()]++;
    }
    // Phase 1: each object's own data.
    for (std::size_t i = 0; i < objects.size(); ++i)
      if (!readObject(objects[i], i, error)) return false;
    // Phase 2: parents and references, now that every object exists.
    for (std::size_t i = 0; i < objects.size(); ++i) {
      auto p = objects[i].find("parent");
      // A missing or null parent makes no link.
      if (p == objects[i].end() || p->is_null()) continue;
      Place here{file_};
      here.object = names_[i];
      here.field = "parent";
      SceneObject parent;
      if (!resolveName(*p, here, parent, error)) return false;
      // Climbs from the proposed parent before the link is made, so the links set so far stay free
      // of loops and the climb ends. With A under B and B under A, A is linked to B first; for B
      // the climb starts at A, reaches B and fails. An object naming itself is caught on the first
      // step.
      for (SceneObject a = parent; a.present(); a = a.parent())
        if (a == handles_[i])
          return error = here("the parent chain loops back to this object"), false;
      rt_.graph().setParent(handles_[i], parent);
    }
    for (const PendingRef& r : refs_)
      if (!resolveRef(r, error)) return false;
    // readButton has already insisted on a string target, so the null case of resolveName, which
    // gives an empty object, cannot occur here.
    for (const PendingButton& p : buttons_) {
      Place here = p.at.at(p.at.field + ".target");
      if (!resolveName(*p.target, here, p.button->target, error)) return false;
      // The script's type and operation were checked while reading; whether the target carries
      // that script can be told only now.
      if (!p.button->target.script(p.button->script))
        return error = here("object \"" + std::string(p.button->target.name()) + "\" carries no " +
                            p.button->script),
               false;
    }
    return true;
  }

 private:
  // Checks the object's own keys, stages it, then attaches components and scripts to the staged
  // handle. A fault after staging leaves a partly filled object behind.
  bool readObject(const json& o, std::size_t i, std::string& error) {
    Place at{file_};
    at.object = names_[i];
    // "name" and "parent" are listed so that they are accepted, but load handles them: the name in
    // the pass before, the parent in the pass after.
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
    auto field = [&](const char* k) { return at.at(k); };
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
    // Bounds well beyond ours: positions within 220 m (and UI pixels within 600), angles within
    // a turn, no scale set.
    struct Transform {
      const char* key;
      Vec3* dst;
      float limit;
    };
    for (const Transform& t :
         {Transform{"position", &d.position, 1e5f}, Transform{"rotation", &d.eulerAngles, 36000},
          Transform{"scale", &d.scale, 1000}}) {
      auto v = o.find(t.key);
      // An absent key keeps the default that ObjectDesc gives that vector.
      if (v == o.end()) continue;
      // Read twice so that each fault gets its own message: the first call is for the shape, the
      // second adds the limit. A rotation of [0, 40000, 0] has the right shape but exceeds 36000,
      // so it gets the range message.
      if (!readVec3(*v, *t.dst)) return error = field(t.key)("expected [x, y, z] numbers"), false;
      if (!readVec3(*v, *t.dst, t.limit))
        return error = field(t.key)("each of x, y and z must be within [-" + numberText(t.limit) +
                                    ", " + numberText(t.limit) + "]"),
               false;
    }
    SceneObject obj = rt_.stageObject(d);
    // load calls this in array order and stops on a fault, so the new handle lands at index i,
    // beside its name. resolveName depends on that.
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
          return error = here("unknown component" + didYouMean(kind, componentKinds())), false;
        if (!settings.is_object()) return error = here("expected an object of settings"), false;
        // A button needs the script registry and the queue of pending targets, so it is read here
        // and not through the table. Its kind must still be in the table, or the lookup above
        // refuses it as unknown.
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
    // The address of this component is queued below, so it must stay where it is until load has
    // resolved the targets.
    auto& button = rt_.graph().addComponent<UIButton>(obj);
    static const std::vector<std::string> keys = {"target", "script", "op", "arg", "interactable"};
    // Checks only the keys that are present; the loop after it finds the missing ones. Together
    // they make the unchecked reads further down valid.
    for (const auto& [key, value] : s.items()) {
      Place here = at.at(at.field + "." + key);
      if (std::find(keys.begin(), keys.end(), key) == keys.end())
        return error = here("unknown setting of Button" + didYouMean(key, keys)), false;
      if ((key == "target" || key == "script" || key == "op") && !value.is_string())
        return error = here("expected a string, found " + jsonType(value)), false;
      // The integer read here is only a test and is dropped; the value is fetched again once the
      // operation is known.
      if (int arg; key == "arg" && !readInt32(value, arg))
        return error = here("expected a 32-bit integer"), false;
      if (key == "interactable" && !value.is_boolean())
        return error = here("expected true or false"), false;
    }
    Place here = at;
    for (const char* k : {"target", "script", "op"}) {
      if (!s.contains(k)) {
        here.field = at.field + "." + k;
        return error = here("a button needs \"target\", \"script\" and \"op\""), false;
      }
    }
    // The settings are const, so indexing cannot add a key and requires that it exists, which the
    // loop above has ensured.
    button.script = s["script"].get<std::string>();
    // The script type comes first because operations are looked up within it.
    const ScriptType* type = registry_.find(button.script);
    here.field = at.field + ".script";
    if (!type)
      return error = here("unknown script \"" + excerpt(button.script) + "\"" +
                          didYouMean(button.script, registry_.names())),
             false;
    const std::string op = s["op"].get<std::string>();
    button.op = type->op(op);
    here.field = at.field + ".op";
    if (!button.op) {
      std::vector<std::string> ops;
      for (const auto& o : type->ops) ops.push_back(o.name);
      return error = here(excerpt(button.script) + " has no operation \"" + excerpt(op) + "\"" +
                          didYouMean(op, ops)),
             false;
    }
    // Both sides are booleans, so "arg" must be present exactly when the operation takes an
    // integer. With takesInt true and no "arg", true differs from false and the load fails,
    // instead of quietly passing 0.
    if (button.op->takesInt != s.contains("arg"))
      return error = here(button.op->takesInt ? "this operation needs an \"arg\""
                                              : "this operation takes no \"arg\""),
             false;
    // The defaults apply only to absent keys; a present value has already passed its type check.
    button.arg = s.value("arg", 0);
    button.interactable = s.value("interactable", true);
    // The place still ends at the component's field; load adds ".target" to it for messages.
    buttons_.push_back({&button, &s["target"], at});
    return true;
  }

  // Stages one script and fills its fields by source: plain and library values are assigned at
  // once, object references are queued. The place is taken by value because it is changed along
  // the way.
  bool readScript(const json& sj, SceneObject obj, Place at, std::string& error) {
    at.field = "scripts";
    if (!sj.is_object()) return error = at("expected {\"type\": NAME, \"fields\": {...}}"), false;
    auto t = sj.find("type");
    if (t == sj.end() || !t->is_string())
      return error = at("a script needs a \"type\" string"), false;
    std::string typeName = t->get<std::string>();
    const ScriptType* type = registry_.find(typeName);
    if (!type)
      return error = at("unknown script \"" + excerpt(typeName) + "\"" +
                        didYouMean(typeName, registry_.names())),
             false;
    at.script = typeName;
    at.field.clear();
    for (const auto& [key, value] : sj.items()) {
      if (key != "type" && key != "enabled" && key != "fields") {
        at.field = key;
        return error = at("unknown key" + didYouMean(key, {"type", "enabled", "fields"})), false;
      }
    }
    // Done only after the type and keys are accepted. Queued references keep this instance's
    // address, so staging more scripts must not move it.
    SceneScript& script = rt_.stageScript(obj, type->make());
    scriptBeingRead_ = &script;
    if (auto e = sj.find("enabled"); e != sj.end()) {
      at.field = "enabled";
      if (!e->is_boolean())
        return error = at("expected true or false, found " + jsonType(*e)), false;
      script.setEnabled(e->get<bool>());
    }
    auto f = sj.find("fields");
    // Without "fields" the script keeps the values it was made with, as does each field that is
    // not listed.
    if (f == sj.end()) return true;
    at.field = "fields";
    if (!f->is_object()) return error = at("expected an object of NAME: value"), false;
    for (const auto& [key, value] : f->items()) {
      Place here = at.at(key);
      const FieldDesc* desc = type->field(key);
      if (!desc) {
        std::vector<std::string> names;
        for (const auto& fd : type->fields) names.push_back(fd.name);
        return error = here("unknown field" + didYouMean(key, names)), false;
      }
      // These kinds may name objects further down the file that have no handle yet. A kind handled
      // neither here nor in the library branch goes to plainValue, which refuses those it does not
      // know, so a new FieldKind needs a case in one of them.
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
      // On a mismatch the message quotes a number itself, since its type may be right and only its
      // value wrong: 3000000000 in an Int field does not fit 32 bits.
      if (!plainValue(*desc, value, v)) {
        return error = here("expected " + std::string(fieldKindName(desc->kind)) + ", found " +
                            (value.is_number() ? excerpt(value) : jsonType(value))),
               false;
      }
      desc->assign(script, v);
    }
    return true;
  }

  // Materials and textures live in the process-wide library, not in the scene.
  bool libraryValue(const FieldDesc& d, const json& v, const Place& at, std::string& error) {
    MaterialLibrary& lib = rt_.materials();
    // Null is a valid value and gives a null pointer, while an unknown name is a fault. The output
    // is set on each path that returns true, so callers may pass an uninitialised pointer.
    auto texture = [&](const json& n, Texture*& out) {
      if (n.is_null()) return out = nullptr, true;
      if (!n.is_string()) return error = at("expected a texture name, found " + jsonType(n)), false;
      out = lib.findTexture(n.get<std::string>());
      if (!out)
        return error =
                   at("no texture named \"" + excerpt(n.get<std::string>()) + "\" in the library"),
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
          return error = at("no material named \"" + excerpt(v.get<std::string>()) +
                            "\" in the library"),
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
      // A null entry stays in the list as a null pointer, so later textures keep their positions.
      for (const json& n : v) {
        Texture* t;
        if (!texture(n, t)) return false;
        list.push_back(t);
      }
      value = std::move(list);
    }
    d.assign(*scriptBeingRead_, value);
    return true;
  }

  // Reports a mismatch only by returning false; readScript words the message.
  static bool plainValue(const FieldDesc& d, const json& v, FieldValue& out) {
    switch (d.kind) {
      case FieldKind::Int:
        if (int i; readInt32(v, i)) return out = static_cast<std::int32_t>(i), true;
        return false;
      case FieldKind::Float:
        // Whole numbers count too, so 2 is as good as 2.0 for a Float field.
        if (!v.is_number()) return false;
        float f;
        if (!readFloat(v, f)) return false;
        out = f;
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

  // Shared by parents, button targets and script references. It needs the complete list of
  // handles, so it may run only after the last object is staged. Null succeeds with an empty
  // object, which callers take as "none".
  bool resolveName(const json& v, const Place& at, SceneObject& out, std::string& error) {
    if (v.is_null()) return out = {}, true;
    if (!v.is_string()) return error = at("expected an object name, found " + jsonType(v)), false;
    std::string name = v.get<std::string>();
    auto c = count_.find(name);
    if (c == count_.end())
      return error = at("no object named \"" + excerpt(name) + "\"" + didYouMean(name, names_)),
             false;
    if (c->second > 1)
      return error = at("the name \"" + excerpt(name) + "\" is used by " +
                        std::to_string(c->second) + " objects; a referenced name must be unique"),
             false;
    // The count is exactly one here, so the search must succeed. With names Floor and Lamp, "Lamp"
    // is found at index 1 and handles_[1] is its object.
    auto i = std::find(names_.begin(), names_.end(), name) - names_.begin();
    out = handles_[static_cast<std::size_t>(i)];
    return true;
  }

  // Checks the queued value against its field's kind and assigns it to the script only when all of
  // it has resolved, so a list with one bad name assigns nothing.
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
        // Null entries become empty objects and keep their place; an empty array gives an empty
        // list.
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
        const std::string& want = r.field->refKind;
        // The tests run left to right, so "component" is indexed only once it is known to exist.
        // Both keys present and a size of two together rule out extra keys.
        if (!v.is_object() || !v.contains("object") || !v.contains("component") ||
            !v["component"].is_string() || v.size() != 2)
          return error = r.at("expected {\"object\": NAME, \"component\": \"" + want + "\"}"),
                 false;
        std::string kind = v["component"].get<std::string>();
        if (kind != want)
          return error = r.at("expected a reference to a " + want + ", found \"" + excerpt(kind) +
                              "\""),
                 false;
        SceneObject o;
        if (!resolveName(v["object"], r.at, o, error)) return false;
        // The wanted kind may name a component or a script, so either one satisfies the field.
        if (!o.component(want) && !o.script(want))
          return error = r.at("object \"" + std::string(o.name()) + "\" carries no " + want), false;
        // The field receives the object that carries the component, not the component itself.
        value = o;
        break;
      }
      // readScript queues only the three kinds above.
      default:
        return false;
    }
    r.field->assign(*r.script, value);
    return true;
  }

  const std::string& file_;
  const ScriptRegistry& registry_;
  Runtime& rt_;
  std::vector<std::string> names_;
  std::map<std::string, int> count_;
  std::vector<SceneObject> handles_;
  std::vector<PendingRef> refs_;
  // The counterpart of PendingRef for buttons: the component to complete and the JSON string
  // naming its target.
  struct PendingButton {
    UIButton* button;
    const json* target;
    Place at;
  };
  std::vector<PendingButton> buttons_;
  // Set by readScript before it reads any field, because libraryValue assigns through it.
  SceneScript* scriptBeingRead_ = nullptr;
};

}  // namespace

bool loadSceneJson(const json& root, const std::string& file, const ScriptRegistry& registry,
                   Runtime& runtime, std::string& error) {
  // A fresh loader for each call keeps names and pending references of different files apart. Its
  // pointers into the document end with it, so the caller may free the JSON after the return.
  FileLoader loader(file, registry, runtime);
  return loader.load(root, error);
}

}  // namespace drift
