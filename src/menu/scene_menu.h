#pragma once
// The ways between scenes that on-screen controls bind to: load a scene by build index, choose
// the car on show and go to the track choice, run the same track again or the next one (the
// last leads to the first; the car chosen stays), and press some buttons as the scene starts or
// as its run ends (a track asks for an interstitial ad that way, once the results are up).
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

  Ref<CarLineup> lineup;                  // for ChooseCarAndPickTrack
  std::vector<SceneObject> pressOnStart;  // objects whose UIButton is pressed at start
  // Objects whose UIButton is pressed once, in the first frame one of `runEnd` shows.
  std::vector<SceneObject> pressOnRunEnd;
  std::vector<SceneObject> runEnd;  // end panels (results, time up)

  void started() override;
  void tick() override;
  void LoadScene(std::int32_t buildIndex);
  void ChooseCarAndPickTrack();
  void RetryTrack();
  void NextTrack();

  // The track after `buildIndex` in the build list, the last wrapping to the first.
  static std::int32_t trackAfter(std::int32_t buildIndex);

 private:
  bool endPressed_ = false;
};

}  // namespace drift
