/*
 * Turns names into descriptors and field kinds into readable wording. A failed lookup gives null,
 * not an error, so callers must test the result before using it. Fields and operations are found
 * by a linear scan, where the first of two equal names wins.
 */
#include "core/script_registry.h"

namespace drift {

const char* fieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Int:
      return "a 32-bit integer";
    case FieldKind::Float:
      return "a number";
    case FieldKind::Bool:
      return "true or false";
    case FieldKind::Text:
      return "a string";
    case FieldKind::Object:
      return "an object name";
    case FieldKind::ObjectList:
      return "a list of object names";
    case FieldKind::Ref:
      return "{\"object\": NAME, \"component\": KIND}";
    case FieldKind::Material:
      return "a material name";
    case FieldKind::Texture:
      return "a texture name";
    case FieldKind::TextureList:
      return "a list of texture names";
  }
  return "?";
}

const FieldDesc* ScriptType::field(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OpDesc* ScriptType::op(std::string_view n) const {
  for (auto& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}

// The pointer leads into the map's own node, so adding other types leaves it valid.
const ScriptType* ScriptRegistry::find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : &it->second;
}

// Names come out sorted, because the map is ordered by key.
std::vector<std::string> ScriptRegistry::names() const {
  std::vector<std::string> out;
  for (auto& [n, t] : types_) out.push_back(n);
  return out;
}

}  // namespace drift
