/*
 * Counts the frames the player's car spends drifting, banks that count into the run's total when
 * the drift ends and rates the total on the results panel. The scene start finds the stars and the
 * best-score label by name and wires the two message events. From then on a tick writes the
 * results if the panel is up, polls the drift state and settles a pending crash. The collision
 * handler, subscribed while the script is enabled, raises IslocalCrash, and the tick clears it.
 */
#include "scoring/drift_manager.h"

#include "core/persistent_store.h"
#include "core/text_label.h"

namespace drift {

namespace {

// highscoreget reads the same key through its own literal, so the two must change together.
constexpr const char* kHighscoreKey = "highscore";

void show(const LabelRef& label, bool visible) { label.object().setActive(visible); }

// Pattern k: markers numbered k or less on, the others off, star1 first.
void applyStars(SceneObject (&stars)[5], std::int32_t k) {
  // Sets all five stars on every call, so the last call wins: k = 3 turns on indices 0 to 2 and
  // turns off 3 and 4.
  for (std::int32_t i = 0; i < 5; ++i) stars[i].setActive(i + 1 <= k);
}

}  // namespace

void driftManager::describe(TypeBuilder<driftManager>& t) {
  t.field("driftScore", &driftManager::driftScore)
      .field("totalScore", &driftManager::totalScore)
      .field("driftSuccessText", &driftManager::driftSuccessText)
      .field("totalPoint", &driftManager::totalPoint)
      .field("star1", &driftManager::star1)
      .field("star2", &driftManager::star2)
      .field("star3", &driftManager::star3)
      .field("star4", &driftManager::star4)
      .field("star5", &driftManager::star5)
      .field("finishobj", &driftManager::finishobj)
      .field("emptys", &driftManager::emptys)
      .field("highscore", &driftManager::highscore)
      .field("highscoretext", &driftManager::highscoretext)
      .field("finishtotalscore", &driftManager::finishtotalscore)
      .field("lpsystem", &driftManager::lpsystem, "lapsystem")
      .op<&driftManager::m_totalScore>("m_totalScore")
      .op<&driftManager::starcountfunction>("starcountfunction");
}

void driftManager::enabled() {
  VehicleSystem::playerCollision.add<&driftManager::VehicleSystem_playerCollision>(this);
}

void driftManager::disabled() {
  VehicleSystem::playerCollision.remove<&driftManager::VehicleSystem_playerCollision>(this);
}

void driftManager::started() {
  highscoretext = LabelRef(find("HighText"));
  // Without a store, highscore keeps the value it already had.
  if (PersistentStore* store = services().store) highscore = store->getInt(kHighscoreKey);
  setText(highscoretext, TextBuffer().add("HighScore: ").add(highscore).view());

  emptys = find("Bos");
  emptys.setActive(false);

  star1 = find("Star1");
  star2 = find("Star2");
  star3 = find("Star3");
  star4 = find("Star4");
  star5 = find("Star5");
  star1.setActive(false);
  star2.setActive(false);
  star3.setActive(false);
  star4.setActive(false);
  star5.setActive(false);

  drifting = false;  // driftPoint carries over on purpose
  totalPoint = 0;

  // Until this point the events are empty optionals, which is why tick tests them before invoking.
  if (!m_driftText_EVENT) m_driftText_EVENT.emplace();
  if (!m_crashText_EVENT) m_crashText_EVENT.emplace();
  m_driftText_EVENT->add<&driftManager::m_drift>(this);
  m_crashText_EVENT->add<&driftManager::m_crash>(this);
}

void driftManager::tick() {
  // Results first, so the panel shows the total as it stood at the end of the last frame.
  if (finishobj.activeSelf()) starcountfunction();

  // Without a player vehicle the flag stays false, which ends a running drift.
  if (VehicleSystem* vehicles = services().vehicles) {
    if (Vehicle* player = vehicles->playerVehicle()) drifting = vehicles->isDrifting(*player);
  }

  if (drifting) {
    show(driftScore, true);
    driftPoint = wrappingAdd(driftPoint, 1);
    setText(driftScore, TextBuffer().add("DRIFTING!\n").add(driftPoint).view());
    // Hidden before the crash and length checks below, since their handlers show the label again;
    // a message therefore lasts only as long as its condition is renewed.
    show(driftSuccessText, false);
    if (IslocalCrash) {
      if (m_crashText_EVENT) m_crashText_EVENT->invoke();
      // The frame's own point goes too: at 40 the counter rises to 41, then drops to 0. Zero also
      // fails the range test below, so "Congrats!" cannot overwrite "Upps!" in this tick.
      driftPoint = 0;
      IslocalCrash = false;
    }
    // Holds for counts 51 to 99, so the praise stays up for 49 frames and is gone at 100 while the
    // drift goes on.
    if (driftPoint > 50 && driftPoint <= 99) {
      if (m_driftText_EVENT) m_driftText_EVENT->invoke();
    }
  } else {
    if (IslocalCrash) {
      if (m_crashText_EVENT) m_crashText_EVENT->invoke();
      // Wiped before m_totalScore runs, so a drift that ends in a crash banks nothing.
      driftPoint = 0;
      IslocalCrash = false;
    }
    show(driftScore, false);
    show(driftSuccessText, false);
    // Runs in every frame without drifting, yet banks a drift once because the counter is zeroed
    // right after: a drift of 80 frames adds 80, then 0 on each later frame.
    m_totalScore();
    driftPoint = 0;
  }

  drifting = false;
}

// The tick has already cleared IslocalCrash when it calls this; the test matters when the
// registered operation is run by name with a crash still pending.
void driftManager::m_totalScore() {
  if (!IslocalCrash) totalPoint = wrappingAdd(totalPoint, driftPoint);
  setText(totalScore, TextBuffer().add("TOTAL SKOR\n").add(totalPoint).view());
}

void driftManager::starcountfunction() {
  setText(finishtotalscore, TextBuffer().add("TOTAL SKOR\n").add(totalPoint).view());
  setText(highscoretext, TextBuffer().add("HighScore: ").add(highscore).view());
  // A strict comparison, so the store is written once per new best and not on each tick the panel
  // is up: with 3000 stored, a total of 4500 is saved, and the next tick finds them equal.
  if (totalPoint > highscore) {
    highscore = totalPoint;
    setText(highscoretext, TextBuffer().add("HighScore: ").add(highscore).view());
    if (PersistentStore* store = services().store) store->setInt(kHighscoreKey, highscore);
  }

  emptys.setActive(true);

  // Pattern 1 for any total at or below 2000 as well as from 1 up, so star1 is always on; the
  // higher patterns follow only as far as the total reaches.
  SceneObject stars[5] = {star1, star2, star3, star4, star5};
  if (totalPoint >= 1) applyStars(stars, 1);
  if (totalPoint <= 2000) applyStars(stars, 1);
  // Each threshold replaces the pattern set before it: 6200 passes through 2 and 3 and ends at
  // four stars, while 2001 to 3999 keeps one.
  if (totalPoint >= 4000) {
    applyStars(stars, 2);
    if (totalPoint >= 5000) {
      applyStars(stars, 3);
      if (totalPoint >= 6000) {
        applyStars(stars, 4);
        if (totalPoint >= 7000) applyStars(stars, 5);
      }
    }
  }
}

void driftManager::VehicleSystem_playerCollision(Vehicle* /*vehicle*/,
                                                 const Collision& /*collision*/) {
  // Set whether or not the car is drifting; both branches of the tick consume it.
  IslocalCrash = true;
}

void driftManager::m_drift() {
  show(driftSuccessText, true);
  setText(driftSuccessText, "Congrats!");
}

void driftManager::m_crash() {
  show(driftSuccessText, true);
  setText(driftSuccessText, "Upps!");
}

}  // namespace drift
