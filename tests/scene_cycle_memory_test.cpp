// Going from the garage to a track and back, again and again, holds no more memory each time.
#include <gtest/gtest.h>

#include "platform/adservice/local_ad_service.h"
#include "support/live_heap.h"
#include "support/track_scene.h"

namespace drift {
namespace {

constexpr int kGarage = 0, kTrackChoice = 1, kFirstTrack = 3;

void visit(test::LoadedScene& scene, int buildIndex) {
  // Long enough for an ad to load (a quarter of a second) and show.
  scene.runtime.load(buildIndex);
  for (int f = 0; f < 20; ++f) scene.runtime.frame(1.0f / 60);
}

void garageToTrackAndBack(test::LoadedScene& scene) {
  visit(scene, kTrackChoice);
  visit(scene, kFirstTrack);
  visit(scene, kGarage);
}

TEST(SceneCycleMemoryTest, GarageTrackGarageVisitsLeaveTheHeapFlat) {
  LocalAdService ads;
  test::LoadedScene scene(kGarage);
  // The garage asks for a banner on every visit (interstitials come at the end of a run).
  scene.runtime.setAds(&ads);
  scene.runtime.setServiceStage(&ads);
  // The report keeps the records of the latest placements let go; past that many cycles,
  // nothing more may pile up.
  constexpr int kCycles = static_cast<int>(LocalAdService::kLetGoRecords) + 8;
  // A first round fills the kept records and lets every buffer reach its size.
  for (int i = 0; i < kCycles; ++i) garageToTrackAndBack(scene);
  for (int i = 0; i < kCycles; ++i) garageToTrackAndBack(scene);
  const long long afterN = test::liveHeapBytes();
  for (int i = 0; i < kCycles; ++i) garageToTrackAndBack(scene);
  const long long after2N = test::liveHeapBytes();
  // What leaked was about 500 bytes a cycle.
  EXPECT_LT(after2N - afterN, 32 * kCycles) << afterN << " then " << after2N;
  EXPECT_EQ(scene.runtime.activeBuildIndex(), kGarage);
  // What the player sees stays: the banner on top.
  EXPECT_TRUE(ads.bannerOnTop());
  // Held: the placements on top at the last change, and this garage's banner.
  EXPECT_LE(ads.records().size(), LocalAdService::kLetGoRecords + 3);
}

}  // namespace
}  // namespace drift
