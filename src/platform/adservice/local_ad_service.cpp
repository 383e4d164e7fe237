#include "platform/adservice/local_ad_service.h"

#include <cmath>

#include "core/runtime.h"
#include "core/ui.h"

namespace drift {

namespace {

// Game time is a sum of float steps; a delay of 0.25 s at 60 steps a second must land on the
// 15th step even when the sum comes out a hair short.
constexpr double kDelaySlack = 1e-6;

enum class AdState { Idle, Requested, Loaded, Shown, Failed, Closed };

const char* stateName(AdState s) {
  switch (s) {
    case AdState::Idle:  // made but not yet loaded: listed as requested
    case AdState::Requested:
      return "requested";
    case AdState::Loaded:
      return "loaded";
    case AdState::Shown:
      return "shown";
    case AdState::Failed:
      return "failed";
    case AdState::Closed:
      return "closed";
  }
  return "requested";
}

}  // namespace

class LocalAdService::Placement {
 public:
  Placement(LocalAdService& service, const void* face, bool fullScreen, bool rewarded)
      : service_(service), face_(face), fullScreen_(fullScreen), rewarded_(rewarded) {}
  virtual ~Placement() = default;

  // Starts a fresh fetch, unless one is in flight or the ad is on screen.
  void startLoad() {
    if (state_ == AdState::Requested || state_ == AdState::Shown) return;
    waited_ = 0;
    landed_ = false;
    set(AdState::Requested);
  }

  // Only a loaded full-screen ad can be shown; it goes on top of anything already showing.
  void show() {
    if (!fullScreen_ || state_ != AdState::Loaded) return;
    shownOrder_ = ++service_.showCount_;
    set(AdState::Shown);
  }

  // One step of a fetch in flight. True when it loaded now and has an event to raise.
  bool advance(double step, double delay) {
    if (state_ != AdState::Requested) return false;
    waited_ += step;
    if (waited_ + kDelaySlack < delay) return false;
    if (service_.records_[index_].unit.empty()) {
      set(AdState::Failed);
      return false;
    }
    set(AdState::Loaded);
    if (!fullScreen_) {
      // A banner shows in its strip as soon as it arrives.
      shownOrder_ = ++service_.showCount_;
      set(AdState::Shown);
      return false;
    }
    landed_ = true;
    return true;
  }

  // Raises `loaded` if this placement landed in this frame's fetch step and was not reloaded
  // since by an earlier handler.
  void raiseIfLanded() {
    if (!landed_) return;
    landed_ = false;
    raiseLoaded();
  }

  void close() { set(AdState::Closed); }

  // Marks the reward paid; true the first time only.
  bool payOnce() {
    if (!rewarded_ || paid_) return false;
    paid_ = true;
    return true;
  }

  virtual void raiseLoaded() {}
  virtual void raiseReward(const AdReward&) {}
  virtual AdRect rect(int /*screenWidth*/, int /*screenHeight*/) const { return {}; }

  AdState state() const { return state_; }
  bool fullScreen() const { return fullScreen_; }
  std::uint64_t shownOrder() const { return shownOrder_; }
  const void* face() const { return face_; }
  void setIndex(std::size_t index) { index_ = index; }
  std::size_t index() const { return index_; }

 private:
  void set(AdState s) {
    state_ = s;
    service_.records_[index_].state = stateName(s);
  }

  LocalAdService& service_;
  const void* face_;  // the interface pointer the game holds, also the events' sender
  bool fullScreen_;
  bool rewarded_;
  std::size_t index_ = 0;
  AdState state_ = AdState::Idle;
  double waited_ = 0;
  bool landed_ = false;
  bool paid_ = false;
  std::uint64_t shownOrder_ = 0;
};

namespace {

class LocalBanner final : public BannerPlacement, public LocalAdService::Placement {
 public:
  LocalBanner(LocalAdService& service, AdSize size, AdPosition position)
      : Placement(service, static_cast<BannerPlacement*>(this), false, false),
        size_(size),
        position_(position) {}

  void load(const AdFetchRequest&) override { startLoad(); }

  // The banner's size is in the UI's reference pixels, as a phone's density-free units are:
  // it grows with the screen like the UI, and never shrinks below its size in pixels.
  AdRect rect(int screenWidth, int screenHeight) const override {
    const float scale = std::fmax(1.0f, UIRect::uiScale(screenWidth, screenHeight));
    const int w = static_cast<int>(std::lround(static_cast<float>(size_.width) * scale));
    const int h = static_cast<int>(std::lround(static_cast<float>(size_.height) * scale));
    const int y = position_ == AdPosition::Top ? 0 : screenHeight - h;
    return {(screenWidth - w) / 2, y, w, h};
  }

 private:
  AdSize size_;
  AdPosition position_;
};

class LocalInterstitial final : public InterstitialPlacement, public LocalAdService::Placement {
 public:
  explicit LocalInterstitial(LocalAdService& service)
      : Placement(service, static_cast<InterstitialPlacement*>(this), true, false) {}

  void load(const AdFetchRequest&) override { startLoad(); }
  void show() override { Placement::show(); }
  void raiseLoaded() override {
    loaded.invoke(static_cast<InterstitialPlacement*>(this), AdEventArgs{});
  }
};

class LocalRewarded final : public RewardedPlacement, public LocalAdService::Placement {
 public:
  explicit LocalRewarded(LocalAdService& service)
      : Placement(service, static_cast<RewardedPlacement*>(this), true, true) {}

  void load(const AdFetchRequest&) override { startLoad(); }
  void show() override { Placement::show(); }
  void raiseLoaded() override {
    loaded.invoke(static_cast<RewardedPlacement*>(this), AdEventArgs{});
  }
  void raiseReward(const AdReward& reward) override {
    earnedReward.invoke(static_cast<RewardedPlacement*>(this), reward);
  }
};

}  // namespace

LocalAdService::LocalAdService() = default;
LocalAdService::~LocalAdService() = default;

void LocalAdService::initialize(const std::string& applicationId) {
  applicationId_ = applicationId;
  ++initializeCount_;
}

template <class P>
P* LocalAdService::adopt(std::unique_ptr<P> placement, const char* kind, const std::string& unit) {
  P* p = placement.get();
  p->setIndex(records_.size());
  records_.push_back({kind, unit, stateName(AdState::Idle)});
  placements_.push_back(std::move(placement));
  return p;
}

BannerPlacement* LocalAdService::createBanner(const std::string& adUnitId, AdSize size,
                                              AdPosition position) {
  return adopt(std::make_unique<LocalBanner>(*this, size, position), "banner", adUnitId);
}

InterstitialPlacement* LocalAdService::createInterstitial(const std::string& adUnitId) {
  return adopt(std::make_unique<LocalInterstitial>(*this), "interstitial", adUnitId);
}

RewardedPlacement* LocalAdService::createRewarded(const std::string& adUnitId) {
  return adopt(std::make_unique<LocalRewarded>(*this), "rewarded", adUnitId);
}

void LocalAdService::run(Runtime& runtime) {
  // This stage runs before the new scene's scripts start, so at a change of scene every
  // placement here was made by a scene that is gone.
  if (!sceneSeen_ || runtime.sceneSerial() != sceneSerial_) {
    if (sceneSeen_) retireUnseen();
    sceneSerial_ = runtime.sceneSerial();
    sceneSeen_ = true;
  }
  const double step = runtime.clock().deltaTime();
  const double delay = loadDelaySeconds;
  // Placements made by a handler below wait for the next frame.
  const std::size_t n = placements_.size();
  bool anyLanded = false;
  for (std::size_t i = 0; i < n; ++i) anyLanded |= placements_[i]->advance(step, delay);
  if (!anyLanded) return;
  // Every fetch of this frame lands before any handler runs, so a handler sees them all loaded.
  for (std::size_t i = 0; i < n; ++i) placements_[i]->raiseIfLanded();
}

// The scripts that held these placements are gone; what the player can still see (the banner
// and the full-screen ad on top) and fetches in flight stay, so nothing changes on screen.
// Without this every visit to a scene that asks for an ad left its placement behind for good.
// The records of those let go stay for the report, the latest kLetGoRecords of them.
void LocalAdService::retireUnseen() {
  const std::optional<std::size_t> banner = topShown(false), fullScreen = topShown(true);
  std::vector<bool> held(records_.size(), false);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < placements_.size(); ++i) {
    if (i != banner && i != fullScreen && placements_[i]->state() != AdState::Requested) continue;
    held[placements_[i]->index()] = true;
    if (kept != i) placements_[kept] = std::move(placements_[i]);
    ++kept;
  }
  placements_.resize(kept);
  const std::size_t letGo = records_.size() - kept;
  std::size_t forget = letGo > kLetGoRecords ? letGo - kLetGoRecords : 0;
  std::vector<std::size_t> moved(records_.size());
  std::size_t out = 0;
  for (std::size_t r = 0; r < records_.size(); ++r) {
    if (!held[r] && forget > 0) {
      --forget;
      continue;
    }
    moved[r] = out;
    if (out != r) records_[out] = std::move(records_[r]);
    ++out;
  }
  records_.resize(out);
  for (auto& p : placements_) p->setIndex(moved[p->index()]);
}

bool LocalAdService::closeShown() {
  std::optional<std::size_t> top = topShown(true);
  if (!top) return false;
  placements_[*top]->close();
  return true;
}

bool LocalAdService::watchToEnd() {
  std::optional<std::size_t> top = topShown(true);
  if (!top || !placements_[*top]->payOnce()) return false;
  placements_[*top]->raiseReward(AdReward{kRewardType, kRewardAmount});
  return true;
}

std::optional<std::size_t> LocalAdService::topShown(bool fullScreen) const {
  std::optional<std::size_t> top;
  std::uint64_t order = 0;
  for (std::size_t i = 0; i < placements_.size(); ++i) {
    const Placement& p = *placements_[i];
    if (p.fullScreen() == fullScreen && p.state() == AdState::Shown && p.shownOrder() > order) {
      order = p.shownOrder();
      top = i;
    }
  }
  return top;
}

std::optional<std::size_t> LocalAdService::recordOf(std::optional<std::size_t> placement) const {
  if (!placement) return std::nullopt;
  return placements_[*placement]->index();
}

std::optional<std::size_t> LocalAdService::bannerOnTop() const { return recordOf(topShown(false)); }

std::optional<AdRect> LocalAdService::bannerRect(int screenWidth, int screenHeight) const {
  std::optional<std::size_t> top = topShown(false);
  if (!top) return std::nullopt;
  return placements_[*top]->rect(screenWidth, screenHeight);
}

std::optional<std::size_t> LocalAdService::fullScreenOnTop() const {
  return recordOf(topShown(true));
}

std::optional<Rect> LocalAdService::closeRect(int screenWidth, int screenHeight) const {
  if (!topShown(true)) return std::nullopt;
  const float scale = UIRect::uiScale(screenWidth, screenHeight);
  const float side = std::fmax(32.0f, 64 * scale), margin = 16 * scale;
  return Rect{static_cast<float>(screenWidth) - side - margin, margin, side, side};
}

std::optional<std::size_t> LocalAdService::find(const void* face) const {
  for (std::size_t i = 0; i < placements_.size(); ++i)
    if (face && placements_[i]->face() == face) return i;
  return std::nullopt;
}

std::optional<std::size_t> LocalAdService::indexOf(const BannerPlacement* placement) const {
  return recordOf(find(placement));
}
std::optional<std::size_t> LocalAdService::indexOf(const InterstitialPlacement* placement) const {
  return recordOf(find(placement));
}
std::optional<std::size_t> LocalAdService::indexOf(const RewardedPlacement* placement) const {
  return recordOf(find(placement));
}

}  // namespace drift
