#pragma once
// The one script that talks to the ad service. On start it initialises the service with the
// application identifier and, when BannerState is set, requests a banner. RequestInterstitial and
// RequestRewarded are entry points for on-screen controls; each ad shows as soon as the service
// reports it loaded. Every request makes a new placement and overwrites the reference, and the
// loaded handlers show the placement referenced at that moment, not the sender. The reward
// handler grants nothing.
//
// Placements outlive scenes but this script does not, so it remembers the placements it
// subscribed to, drops those subscriptions in `disabled` and adds them back in `enabled`: no
// event can reach a destroyed script, and a script that is hidden and shown again still shows
// an ad that loads afterwards. The iOS identifiers are kept for the scene data; nothing reads
// them. With no ad service the script does nothing.
//
// OfferInterstitial paces the interstitial between runs: each offer counts one run, and the ad
// is requested only when at least `interstitialEveryRuns` runs have been offered since the last
// one and `interstitialMinSeconds` of game time have passed since it. The count and the time are
// class-wide, so they carry across scene loads.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ads.h"
#include "core/scene_script.h"
#include "core/script_registry.h"

namespace drift {

class AdManager final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "AdManager";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<AdManager>& t);

  void enabled() override;
  void started() override;
  void disabled() override;

  void RequestBanner();
  void RequestInterstitial();
  void RequestRewarded();
  void OfferInterstitial();

  void InterstitialHandleOnAdLoaded(void* sender, const AdEventArgs& args);
  void RewardedHandleOnAdLoaded(void* sender, const AdEventArgs& args);

  // The placements most recently requested (null before the first request); the references
  // themselves stay the script's own.
  BannerPlacement* currentBanner() const { return bannerView; }
  InterstitialPlacement* currentInterstitial() const { return interstitial; }
  RewardedPlacement* currentRewarded() const { return Rewarded; }

 private:
  BannerPlacement* bannerView = nullptr;

 public:
  bool BannerState = false;
  std::string AndroidAdsID;
  std::string IOSAdsID;
  std::string BannerAndroidAdsID;
  std::string BannerIOSAdsID;
  std::string InterstitialAndroidAdsID;
  std::string InterstitialIOSAdsID;
  std::string RewardedAndroidAdsID;
  std::string RewardedIOSAdsID;
  std::int32_t interstitialEveryRuns = 3;
  float interstitialMinSeconds = 120;

  // Runs offered since the last interstitial, and the game time it was asked for at (negative:
  // never). Tests reset them.
  static inline std::int32_t runsSinceInterstitial = 0;
  static inline double lastInterstitialAt = -1;

 private:
  void Rewarded_OnUserEarnedReward(void* sender, const AdReward& reward);

  InterstitialPlacement* interstitial = nullptr;
  RewardedPlacement* Rewarded = nullptr;

  // Every placement subscribed to, so the subscriptions can follow the script's life.
  std::vector<InterstitialPlacement*> interstitials_;
  std::vector<RewardedPlacement*> rewardeds_;
};

}  // namespace drift
