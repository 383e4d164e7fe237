/*
 * Turns the members and methods of concrete script classes into closures found by name.
 * ScriptRegistry::add runs a class's describe on a TypeBuilder, which fills a ScriptType;
 * FieldTraits picks from each member's C++ type the kind to report and the variant alternative to
 * unpack. A user finds the type, makes an instance, builds a FieldValue to match the field's kind
 * and calls assign. The closures downcast without checking, so a descriptor may be applied only to
 * a script of the class it was made for.
 */
#pragma once
// One registry of script types: each class describes its fields and public operations once,
// by name, in a static `describe`. The scene loader sets fields through it; buttons and the
// input timeline call operations through it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/material_library.h"
#include "core/refs.h"
#include "core/scene_script.h"

namespace drift {

// Ten kinds share nine variant alternatives: Ref travels as a SceneObject, just like Object. A new
// kind needs a case in fieldKindName and a FieldTraits specialization.
enum class FieldKind {
  Int,
  Float,
  Bool,
  Text,
  Object,
  ObjectList,
  Ref,
  Material,
  Texture,
  TextureList
};

const char* fieldKindName(FieldKind kind);

using FieldValue =
    std::variant<std::int32_t, float, bool, std::string, SceneObject, std::vector<SceneObject>,
                 Material*, Texture*, std::vector<Texture*>>;

struct FieldDesc {
  std::string name;
  FieldKind kind;
  std::string refKind;  // for Ref: the component kind or script type it points at
  // The value must hold exactly the alternative of `kind`. Nothing is converted: the integer 3
  // given to a Float field throws std::bad_variant_access.
  std::function<void(SceneScript&, const FieldValue&)> assign;
};

struct OpDesc {
  std::string name;
  bool takesInt = false;
  // When takesInt is false the integer is still passed but ignored.
  std::function<void(SceneScript&, std::int32_t)> call;
};

struct ScriptType {
  std::string name;
  // Each call gives a new default-constructed script, owned by the caller.
  std::function<std::unique_ptr<SceneScript>()> make;
  std::vector<FieldDesc> fields;
  std::vector<OpDesc> ops;

  const FieldDesc* field(std::string_view n) const;
  const OpDesc* op(std::string_view n) const;
};

// Left undefined on purpose of the lookup: describing a member of a type without a specialization
// fails to compile.
template <class M>
struct FieldTraits;
template <>
struct FieldTraits<std::int32_t> {
  static constexpr FieldKind kind = FieldKind::Int;
  static void assign(std::int32_t& m, const FieldValue& v) { m = std::get<std::int32_t>(v); }
};
template <>
struct FieldTraits<float> {
  static constexpr FieldKind kind = FieldKind::Float;
  static void assign(float& m, const FieldValue& v) { m = std::get<float>(v); }
};
template <>
struct FieldTraits<bool> {
  static constexpr FieldKind kind = FieldKind::Bool;
  static void assign(bool& m, const FieldValue& v) { m = std::get<bool>(v); }
};
template <>
struct FieldTraits<std::string> {
  static constexpr FieldKind kind = FieldKind::Text;
  static void assign(std::string& m, const FieldValue& v) { m = std::get<std::string>(v); }
};
template <>
struct FieldTraits<SceneObject> {
  static constexpr FieldKind kind = FieldKind::Object;
  static void assign(SceneObject& m, const FieldValue& v) { m = std::get<SceneObject>(v); }
};
template <>
struct FieldTraits<std::vector<SceneObject>> {
  static constexpr FieldKind kind = FieldKind::ObjectList;
  static void assign(std::vector<SceneObject>& m, const FieldValue& v) {
    m = std::get<std::vector<SceneObject>>(v);
  }
};
template <>
struct FieldTraits<Material*> {
  static constexpr FieldKind kind = FieldKind::Material;
  static void assign(Material*& m, const FieldValue& v) { m = std::get<Material*>(v); }
};
template <>
struct FieldTraits<Texture*> {
  static constexpr FieldKind kind = FieldKind::Texture;
  static void assign(Texture*& m, const FieldValue& v) { m = std::get<Texture*>(v); }
};
template <>
struct FieldTraits<std::vector<Texture*>> {
  static constexpr FieldKind kind = FieldKind::TextureList;
  static void assign(std::vector<Texture*>& m, const FieldValue& v) {
    m = std::get<std::vector<Texture*>>(v);
  }
};
// The target's name comes from kKind for a component and from kTypeName for anything else. Only
// the object is stored at assignment; the traits do not check that it carries the target.
template <class T>
struct FieldTraits<Ref<T>> {
  static constexpr FieldKind kind = FieldKind::Ref;
  static const char* refKind() {
    if constexpr (std::is_base_of_v<Component, T>)
      return T::kKind;
    else
      return T::kTypeName;
  }
  static void assign(Ref<T>& m, const FieldValue& v) { m = Ref<T>(std::get<SceneObject>(v)); }
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(ScriptType& type) : type_(type) {}

  template <class M>
  TypeBuilder& field(const char* name, M T::*member) {
    FieldDesc d{name, FieldTraits<M>::kind, {}, {}};
    // Must be `if constexpr`: only the Ref traits have refKind(), so an ordinary `if` would not
    // compile for other members.
    if constexpr (FieldTraits<M>::kind == FieldKind::Ref) d.refKind = FieldTraits<M>::refKind();
    d.assign = [member](SceneScript& s, const FieldValue& v) {
      FieldTraits<M>::assign(static_cast<T&>(s).*member, v);
    };
    type_.fields.push_back(std::move(d));
    return *this;
  }

  // A reference to a script of type `scriptType` on another object.
  TypeBuilder& field(const char* name, ScriptRef T::*member, const char* scriptType) {
    // refKind copies the text, but the closure keeps the raw pointer, so `scriptType` must outlive
    // the registry, as a string literal does.
    FieldDesc d{name, FieldKind::Ref, scriptType, {}};
    d.assign = [member, scriptType](SceneScript& s, const FieldValue& v) {
      static_cast<T&>(s).*member = ScriptRef(std::get<SceneObject>(v), scriptType);
    };
    type_.fields.push_back(std::move(d));
    return *this;
  }

  // The method is a template argument, so the closure captures nothing.
  template <void (T::*Op)()>
  TypeBuilder& op(const char* name) {
    type_.ops.push_back(
        {name, false, [](SceneScript& s, std::int32_t) { (static_cast<T&>(s).*Op)(); }});
    return *this;
  }

  template <void (T::*Op)(std::int32_t)>
  TypeBuilder& opInt(const char* name) {
    type_.ops.push_back(
        {name, true, [](SceneScript& s, std::int32_t a) { (static_cast<T&>(s).*Op)(a); }});
    return *this;
  }

 private:
  // Used only while describing. The closures capture member pointers, never this reference,
  // because add moves the ScriptType away afterwards.
  ScriptType& type_;
};

class ScriptRegistry {
 public:
  template <class T>
  void add() {
    ScriptType t;
    t.name = T::kTypeName;
    t.make = [] { return std::make_unique<T>(); };
    TypeBuilder<T> b(t);
    T::describe(b);
    // std::move is only a cast here, so t.name is still intact when the key is copied from it.
    // Adding the same name again replaces the earlier entry.
    types_[t.name] = std::move(t);
  }

  const ScriptType* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, ScriptType, std::less<>> types_;
};

}  // namespace drift
