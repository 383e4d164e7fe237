#pragma once
// What the body and the rim paint scripts share: a palette, one material and one factory texture
// per car of the garage line-up, and the change and reset that act on the car on show. The two
// scripts differ only in the names their scene data gives these fields.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/car_lineup.h"
#include "core/material_library.h"
#include "core/refs.h"
#include "core/script_registry.h"

namespace drift {

// One car's row: the material it is painted through and the texture it leaves the factory with.
// Each row is a base class of its own so that every row's fields have a member pointer of their
// own, which is how the registry sets fields.
template <int Row>
struct PaintRow {
  Material* material = nullptr;
  Texture* factory = nullptr;
};

template <class Rows>
class PaintRows;

template <int... Row>
class PaintRows<std::integer_sequence<int, Row...>> : public PaintRow<Row>... {
 public:
  static constexpr int kRows = sizeof...(Row);

 protected:
  // `row` in 0 … kRows - 1.
  Material* material(int row) const {
    static constexpr Material* PaintRows::*kMaterials[] = {&PaintRow<Row>::material...};
    return this->*kMaterials[row];
  }
  Texture* factory(int row) const {
    static constexpr Texture* PaintRows::*kFactories[] = {&PaintRow<Row>::factory...};
    return this->*kFactories[row];
  }

  template <class T>
  static void describeMaterials(TypeBuilder<T>& t, const std::string* names) {
    (t.template field<Material*>(names[Row].c_str(), &PaintRow<Row>::material), ...);
  }
  template <class T>
  static void describeFactories(TypeBuilder<T>& t, const std::string* names) {
    (t.template field<Texture*>(names[Row].c_str(), &PaintRow<Row>::factory), ...);
  }
};

// Twenty rows, one per car of the line-up in its order. The script deriving from it declares
// `template <int K> void changetexture()` calling change(K), and its reset operation calling
// reset(): operations are registered by member pointers of the script's own class.
class PaintZone : public PaintRows<std::make_integer_sequence<int, 20>> {
 public:
  // Entry k is what change operation k puts on; 27 entries serve every operation.
  std::vector<Texture*> textures;
  Ref<CarLineup> rce;

  static constexpr int kChanges = 27;

 protected:
  // Palette entry k onto the material of the car on show.
  void change(std::size_t k);
  // The factory texture back onto the material of the car on show.
  void reset();

  // Registers the fields in their scene order (palette, materials, factory textures, line-up)
  // and the 27 change operations. The material fields take the names in `leadingMaterials`
  // first, then `materialPrefix` followed by the row number plus one.
  template <class T>
  static void describeZone(TypeBuilder<T>& t, std::initializer_list<const char*> leadingMaterials,
                           std::string_view materialPrefix) {
    std::string materials[kRows];
    std::string factories[kRows];
    for (int row = 0; row < kRows; ++row) {
      const auto i = static_cast<std::size_t>(row);
      materials[i] = i < leadingMaterials.size() ? std::string(leadingMaterials.begin()[i])
                                                 : numbered(materialPrefix, row + 1);
      factories[i] = numbered("reset", row + 1);
    }
    t.template field<std::vector<Texture*>>("textures", &PaintZone::textures);
    describeMaterials(t, materials);
    describeFactories(t, factories);
    t.template field<Ref<CarLineup>>("rce", &PaintZone::rce);
    describeChanges(t, std::make_integer_sequence<int, kChanges>());
  }

 private:
  // The line-up's car on show, or -1 when there is no line-up or that car has no row here.
  int selectedRow() const;

  static std::string numbered(std::string_view prefix, int n) {
    return std::string(prefix) + std::to_string(n);
  }
  // "changetexture" for k = 0, then "changetexture1" … "changetexture26".
  template <class T, int... K>
  static void describeChanges(TypeBuilder<T>& t, std::integer_sequence<int, K...>) {
    (t.template op<&T::template changetexture<K>>(
         (K == 0 ? std::string("changetexture") : numbered("changetexture", K)).c_str()),
     ...);
  }
};

}  // namespace drift
