#pragma once
// What the game uses of an advertising service. Placements are made and owned by the service;
// their events are raised on the frame loop.
#include <string>

#include "core/event.h"

namespace drift {

// An ad request with nothing set: no keywords, test devices, targeting or extras.
struct AdFetchRequest {
  static AdFetchRequest build() { return {}; }
};

struct AdSize {
  int width, height;
  static constexpr AdSize standardBanner() { return {320, 50}; }
};

enum class AdPosition { Top, Bottom };

struct AdEventArgs {};

struct AdReward {
  const char* type = "";
  double amount = 0;
};

class BannerPlacement {
 public:
  virtual ~BannerPlacement() = default;
  // Fetches a banner and shows it in its placement.
  virtual void load(const AdFetchRequest& request) = 0;
};

class InterstitialPlacement {
 public:
  virtual ~InterstitialPlacement() = default;
  Event<void*, const AdEventArgs&> loaded;
  virtual void load(const AdFetchRequest& request) = 0;
  // Shows the loaded ad full screen.
  virtual void show() = 0;
};

class RewardedPlacement {
 public:
  virtual ~RewardedPlacement() = default;
  Event<void*, const AdEventArgs&> loaded;
  Event<void*, const AdReward&> earnedReward;
  virtual void load(const AdFetchRequest& request) = 0;
  virtual void show() = 0;
};

class AdService {
 public:
  virtual ~AdService() = default;
  virtual void initialize(const std::string& applicationId) = 0;
  virtual BannerPlacement* createBanner(const std::string& adUnitId, AdSize size,
                                        AdPosition position) = 0;
  virtual InterstitialPlacement* createInterstitial(const std::string& adUnitId) = 0;
  virtual RewardedPlacement* createRewarded(const std::string& adUnitId) = 0;

  // What the player does on the full-screen ad on top, for replays and the back key.
  // Closes it: false when none shows.
  virtual bool closeShown() = 0;
  // Watches the rewarded ad on top to the end (it pays out once): false when there is none.
  virtual bool watchToEnd() = 0;
};

}  // namespace drift
