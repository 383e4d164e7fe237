#pragma once
// Our own ad service: no network, the same interface a real one fills. A placement's `load`
// starts a fetch that takes `loadDelaySeconds` of game time; then it is loaded (a banner shows
// at once) and an interstitial or rewarded placement raises `loaded`. An empty ad-unit
// identifier never loads: it fails after the same delay and raises nothing. `show` acts only on
// a loaded interstitial or rewarded ad, which then covers the screen until the player closes it;
// one shown later goes on top. `load` again starts a fresh fetch, unless one is in flight or the
// ad is on screen.
//
// Fetches advance and `loaded` is raised in `run`, the service stage at the start of each frame,
// so every event lands on the frame loop. `run` comes before the clock advances, so it adds the
// previous frame's step (`deltaTime()`, 0 on the first frame) to each fetch in flight: a fetch
// started in frame N has, at the start of frame N+k, waited the steps of frames N to N+k-1, so
// at a fixed step it lands in the first frame whose game time is at least the request's plus
// the delay. Everything runs in game time, so headless runs repeat exactly.
//
// Placements are owned here; the service must outlive every runtime and script that holds one
// (a script unsubscribes in `disabled`, which the runtime also runs when it is torn down). When
// the scene changes, the placements of the scene gone are let go, except the banner and the
// full-screen ad on top and any fetch in flight; their records stay, the latest 64 of them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ads.h"
#include "core/frame_stage.h"
#include "core/gui.h"

namespace drift {

// One placement as the report lists it: kind "banner" | "interstitial" | "rewarded", state
// "requested" | "loaded" | "shown" | "failed" | "closed". A placement made but not yet loaded
// reads "requested" too.
struct AdRecord {
  const char* kind;
  std::string unit;
  const char* state;
};

// A rectangle in screen pixels, from the top-left corner.
struct AdRect {
  int x, y, w, h;
  bool operator==(const AdRect&) const = default;
};

class LocalAdService final : public AdService, public FrameStage {
 public:
  // What a rewarded ad watched to the end pays out.
  static constexpr const char* kRewardType = "coins";
  static constexpr double kRewardAmount = 1;

  static constexpr std::size_t kLetGoRecords = 64;

  LocalAdService();
  ~LocalAdService() override;
  LocalAdService(const LocalAdService&) = delete;
  LocalAdService& operator=(const LocalAdService&) = delete;

  // Setting: game seconds from `load` to loaded (or failed).
  float loadDelaySeconds = 0.25f;

  // AdService.
  void initialize(const std::string& applicationId) override;
  BannerPlacement* createBanner(const std::string& adUnitId, AdSize size,
                                AdPosition position) override;
  InterstitialPlacement* createInterstitial(const std::string& adUnitId) override;
  RewardedPlacement* createRewarded(const std::string& adUnitId) override;

  // FrameStage: advances fetches in flight and raises `loaded` for those that landed.
  void run(Runtime& runtime) override;

  // The player closes the full-screen ad on top: it becomes "closed". False when none shows.
  bool closeShown() override;
  // The player watched the rewarded ad on top to the end: raises its `earnedReward` once.
  // False when no rewarded ad is on top, or it has paid out already.
  bool watchToEnd() override;

  // The last application identifier given, and how many times `initialize` ran.
  const std::string& applicationId() const { return applicationId_; }
  int initializeCount() const { return initializeCount_; }

  // One per placement, in the order made, kept current: every one held, and the latest
  // kLetGoRecords of those let go at a change of scene.
  const std::vector<AdRecord>& records() const { return records_; }

  // Index into `records()` of the shown banner drawn on top (the last one to show), if any.
  std::optional<std::size_t> bannerOnTop() const;
  // Where that banner sits on a screen of this size: its size, centred, at its anchored edge.
  std::optional<AdRect> bannerRect(int screenWidth, int screenHeight) const;
  // Index into `records()` of the interstitial or rewarded ad covering the screen, if any.
  std::optional<std::size_t> fullScreenOnTop() const;
  // Where that ad's close box sits on a screen of this size (pixels from the top-left), for the
  // renderer to draw and the window to hit-test: a square in the top-right corner that grows
  // with the screen's height, never under 32 pixels.
  std::optional<Rect> closeRect(int screenWidth, int screenHeight) const;

  // Index into `records()` of a placement this service made and still holds.
  std::optional<std::size_t> indexOf(const BannerPlacement* placement) const;
  std::optional<std::size_t> indexOf(const InterstitialPlacement* placement) const;
  std::optional<std::size_t> indexOf(const RewardedPlacement* placement) const;

  class Placement;  // shared state of the three kinds; defined with them

 private:
  template <class P>
  P* adopt(std::unique_ptr<P> placement, const char* kind, const std::string& unit);
  std::optional<std::size_t> topShown(bool fullScreen) const;
  std::optional<std::size_t> find(const void* face) const;
  void retireUnseen();
  std::optional<std::size_t> recordOf(std::optional<std::size_t> placement) const;

  std::string applicationId_;
  int initializeCount_ = 0;
  std::vector<std::unique_ptr<Placement>> placements_;
  std::vector<AdRecord> records_;
  std::uint64_t showCount_ = 0;  // orders shown placements, so the latest is on top
  std::uint64_t sceneSerial_ = 0;
  bool sceneSeen_ = false;
};

}  // namespace drift
