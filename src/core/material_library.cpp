/*
 * Finds entries by exact name or creates them on first request; the deques own the objects and the
 * maps point into them.
 */
#include "core/material_library.h"

namespace drift {

Texture& MaterialLibrary::texture(std::string_view name) {
  if (Texture* t = findTexture(name)) return *t;
  // Growing a deque at its end leaves existing elements in place; a vector could move them and
  // break the index's pointers.
  Texture& t = textures_.emplace_back(std::string(name));
  textureIndex_.emplace(t.name(), &t);
  return t;
}

Material& MaterialLibrary::material(std::string_view name) {
  if (Material* m = findMaterial(name)) return *m;
  Material& m = materials_.emplace_back(std::string(name));
  materialIndex_.emplace(m.name(), &m);
  return m;
}

Texture* MaterialLibrary::findTexture(std::string_view name) const {
  auto it = textureIndex_.find(name);
  return it == textureIndex_.end() ? nullptr : it->second;
}

Material* MaterialLibrary::findMaterial(std::string_view name) const {
  auto it = materialIndex_.find(name);
  return it == materialIndex_.end() ? nullptr : it->second;
}

}  // namespace drift
