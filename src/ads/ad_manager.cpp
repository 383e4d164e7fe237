#include "ads/ad_manager.h"

#include "core/frame_clock.h"
#include "core/math.h"

namespace drift {

void AdManager::describe(TypeBuilder<AdManager>& t) {
  t.field("BannerState", &AdManager::BannerState)
      .field("AndroidAdsID", &AdManager::AndroidAdsID)
      .field("IOSAdsID", &AdManager::IOSAdsID)
      .field("BannerAndroidAdsID", &AdManager::BannerAndroidAdsID)
      .field("BannerIOSAdsID", &AdManager::BannerIOSAdsID)
      .field("InterstitialAndroidAdsID", &AdManager::InterstitialAndroidAdsID)
      .field("InterstitialIOSAdsID", &AdManager::InterstitialIOSAdsID)
      .field("RewardedAndroidAdsID", &AdManager::RewardedAndroidAdsID)
      .field("RewardedIOSAdsID", &AdManager::RewardedIOSAdsID)
      .field("interstitialEveryRuns", &AdManager::interstitialEveryRuns)
      .field("interstitialMinSeconds", &AdManager::interstitialMinSeconds)
      .op<&AdManager::RequestBanner>("RequestBanner")
      .op<&AdManager::RequestInterstitial>("RequestInterstitial")
      .op<&AdManager::RequestRewarded>("RequestRewarded")
      .op<&AdManager::OfferInterstitial>("OfferInterstitial");
}

void AdManager::enabled() {
  // Back from being hidden or disabled: the placements requested before hear us again.
  for (InterstitialPlacement* p : interstitials_)
    p->loaded.add<&AdManager::InterstitialHandleOnAdLoaded>(this);
  for (RewardedPlacement* p : rewardeds_) {
    p->loaded.add<&AdManager::RewardedHandleOnAdLoaded>(this);
    p->earnedReward.add<&AdManager::Rewarded_OnUserEarnedReward>(this);
  }
}

void AdManager::disabled() {
  // The placements live on after this script; leave nothing of ours in their events.
  for (InterstitialPlacement* p : interstitials_)
    p->loaded.remove<&AdManager::InterstitialHandleOnAdLoaded>(this);
  for (RewardedPlacement* p : rewardeds_) {
    p->loaded.remove<&AdManager::RewardedHandleOnAdLoaded>(this);
    p->earnedReward.remove<&AdManager::Rewarded_OnUserEarnedReward>(this);
  }
}

void AdManager::started() {
  AdService* ads = services().ads;
  if (!ads) return;
  ads->initialize(AndroidAdsID);
  // Nothing waits for the initialisation to finish.
  if (BannerState) RequestBanner();
}

void AdManager::RequestBanner() {
  AdService* ads = services().ads;
  if (!ads) return;
  bannerView = ads->createBanner(BannerAndroidAdsID, AdSize::standardBanner(), AdPosition::Top);
  if (!bannerView) return;
  AdFetchRequest request = AdFetchRequest::build();
  // The service shows the banner once it loads; no banner event is needed.
  bannerView->load(request);
}

// A script that is not live subscribes nothing now: `disabled` would never run for it, and its
// `enabled` subscribes every remembered placement anyway.

void AdManager::RequestInterstitial() {
  AdService* ads = services().ads;
  if (!ads) return;
  interstitial = ads->createInterstitial(InterstitialAndroidAdsID);
  if (!interstitial) return;
  interstitials_.push_back(interstitial);
  if (isLive()) interstitial->loaded.add<&AdManager::InterstitialHandleOnAdLoaded>(this);
  interstitial->load(AdFetchRequest::build());
}

void AdManager::RequestRewarded() {
  AdService* ads = services().ads;
  if (!ads) return;
  Rewarded = ads->createRewarded(RewardedAndroidAdsID);
  if (!Rewarded) return;
  rewardeds_.push_back(Rewarded);
  const bool live = isLive();
  if (live) Rewarded->loaded.add<&AdManager::RewardedHandleOnAdLoaded>(this);
  Rewarded->load(AdFetchRequest::build());
  if (live) Rewarded->earnedReward.add<&AdManager::Rewarded_OnUserEarnedReward>(this);
}

void AdManager::OfferInterstitial() {
  if (!services().ads) return;
  runsSinceInterstitial = wrappingAdd(runsSinceInterstitial, 1);
  const double now = services().clock->time();
  if (runsSinceInterstitial < interstitialEveryRuns) return;
  if (lastInterstitialAt >= 0 && now - lastInterstitialAt < interstitialMinSeconds) return;
  runsSinceInterstitial = 0;
  lastInterstitialAt = now;
  RequestInterstitial();
}

// Both handlers show the placement requested last, whichever one raised the event: after two
// quick requests the first one's event shows the second.
void AdManager::InterstitialHandleOnAdLoaded(void* /*sender*/, const AdEventArgs& /*args*/) {
  interstitial->show();
}

void AdManager::RewardedHandleOnAdLoaded(void* /*sender*/, const AdEventArgs& /*args*/) {
  Rewarded->show();
}

// No reward is granted.
void AdManager::Rewarded_OnUserEarnedReward(void* /*sender*/, const AdReward& /*reward*/) {}

}  // namespace drift
