#pragma once
// The ways between scenes that on-screen controls bind to: load a scene by build index, choose
// the car on show and go to the track choice, and press some buttons as the scene starts (the
// track choice asks for an interstitial ad that way, between two runs).
#include <cstdint>
#include <vector>

#include "core/car_lineup.h"
#include "core/refs.h"
#include "core/scene_script.h"
#include "core/script_registry.h"

namespace drift {

class SceneMenu final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "SceneMenu";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<SceneMenu>& t);

  static constexpr std::int32_t kTrackChoice = 1;

  Ref<CarLineup> lineup;                  // for ChooseCarAndPickTrack
  std::vector<SceneObject> pressOnStart;  // objects whose UIButton is pressed at start

  void started() override;
  void LoadScene(std::int32_t buildIndex);
  void ChooseCarAndPickTrack();
};

}  // namespace drift
