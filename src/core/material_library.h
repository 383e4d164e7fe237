#pragma once
// Materials and textures, in one library by name that lives as long as the program: a car
// repainted in the garage keeps its paint on the track. Entries are never freed, so pointers
// to them stay valid.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>

namespace drift {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
};

class Texture {
 public:
  Texture(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  // Where the pixels come from: an image file under assets/, or a plain colour.
  std::string file;
  Color color;
  int width = 1, height = 1;
  // A texture that a camera renders into.
  bool renderTarget = false;

 private:
  std::string name_;
};

class Material {
 public:
  Material(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  Texture* mainTexture() const { return mainTexture_; }
  void setMainTexture(Texture* t) { mainTexture_ = t; }
  Color color;

 private:
  std::string name_;
  Texture* mainTexture_ = nullptr;
};

class MaterialLibrary {
 public:
  // Finds or makes the entry of that name.
  Texture& texture(std::string_view name);
  Material& material(std::string_view name);
  Texture* findTexture(std::string_view name) const;
  Material* findMaterial(std::string_view name) const;

  // In name order.
  const std::map<std::string, Material*, std::less<>>& materials() const { return materialIndex_; }
  const std::map<std::string, Texture*, std::less<>>& textures() const { return textureIndex_; }

 private:
  std::deque<Texture> textures_;
  std::deque<Material> materials_;
  std::map<std::string, Texture*, std::less<>> textureIndex_;
  std::map<std::string, Material*, std::less<>> materialIndex_;
};

}  // namespace drift
