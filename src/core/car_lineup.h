#pragma once
// The garage line-up: which car is on show, moved by next and previous (wrapping at both ends),
// and which car was chosen to drive. The vehicle package shows the cars; this is the part the
// paint scripts and the buttons use.
#include <cstdint>
#include <vector>

#include "core/scene_script.h"
#include "core/script_registry.h"

namespace drift {

class CarLineup : public SceneScript {
 public:
  static constexpr const char* kTypeName = "CarLineup";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<CarLineup>& t);

  std::int32_t selectedCarIndex = 0;
  std::int32_t carCount = 20;     // used when `cars` is empty
  std::vector<SceneObject> cars;  // the line-up's car objects: only the selected one shows

  // The car chosen to drive, carried into the track scene (and the one the line-up opens at on
  // the way back); -1 until one is chosen.
  static inline std::int32_t chosenCarIndex = -1;

  void started() override;
  void nextCar();
  void previousCar();
  void chooseCar();

 private:
  std::int32_t count() const;
  void showSelected();
};

}  // namespace drift
