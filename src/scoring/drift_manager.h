#pragma once
// Turns the player's drifting into points. Each frame the car drifts adds one to the drift
// counter (so a drift's length is counted in frames); a collision wipes the running drift; the
// first frame without drifting adds the counter to the run's total. While the finish panel is up,
// each tick first writes the results: total, best total (kept in the store under "highscore")
// and a rating of one to five stars.
//
// The collision report only raises IslocalCrash; the next tick handles it, so reports between
// two ticks count as one crash.
#include <cstdint>
#include <optional>

#include "core/event.h"
#include "core/refs.h"
#include "core/scene_script.h"
#include "core/script_registry.h"
#include "core/vehicle_system.h"

namespace drift {

class driftManager final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "driftManager";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<driftManager>& t);

  void enabled() override;
  void disabled() override;
  void started() override;
  void tick() override;

  void m_totalScore();
  void starcountfunction();

  LabelRef driftScore;        // "DRIFTING!\n" and the counter, shown while drifting
  LabelRef totalScore;        // "TOTAL SKOR\n" and the run's total
  LabelRef driftSuccessText;  // "Congrats!" or "Upps!"
  // Class-wide, so a count standing when a track is left carries into the next one.
  static inline std::int32_t driftPoint = 0;
  std::int32_t totalPoint = 0;
  static inline bool drifting = false;

 private:
  void VehicleSystem_playerCollision(Vehicle* vehicle, const Collision& collision);
  void m_drift();
  void m_crash();

  std::optional<Event<>> m_driftText_EVENT;
  std::optional<Event<>> m_crashText_EVENT;
  bool IslocalCrash = false;

 public:
  SceneObject star1, star2, star3, star4, star5;
  SceneObject finishobj;  // results panel; while it is active the results are written each tick
  SceneObject emptys;     // "Bos", shown with the rating
  std::int32_t highscore = 0;
  LabelRef highscoretext;     // "HighText"
  LabelRef finishtotalscore;  // total on the results panel
  ScriptRef lpsystem;         // kept for the scene data; nothing reads it
};

}  // namespace drift
