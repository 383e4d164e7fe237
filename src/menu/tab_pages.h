#pragma once
// Pages that share one place on screen, one shown at a time, each chosen by its tab button: the
// garage's body and rim palettes, which a phone has no room to show side by side with the car.
// The chosen tab keeps its colour; the others are drawn dimmed.
#include <cstdint>
#include <vector>

#include "core/material_library.h"
#include "core/scene_script.h"
#include "core/script_registry.h"

namespace drift {

class TabPages final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "TabPages";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<TabPages>& t);

  std::vector<SceneObject> pages;
  std::vector<SceneObject> tabs;  // tabs[k] shows pages[k]; an image each

  void started() override;

  // Shows page k and hides the others; a k out of range changes nothing.
  void Show(std::int32_t k);
  std::int32_t shown() const { return shown_; }

 private:
  std::vector<Color> colors_;  // the tabs' own colours
  std::int32_t shown_ = -1;
};

}  // namespace drift
