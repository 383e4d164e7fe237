/*
 * Runs the ad manager script and the local ad service through real runtime frames and compares the
 * service's records with the kind, unit and state expected of each placement. Creating a placement
 * adds a record in state "requested"; frames past the load delay make it "loaded" or "failed",
 * after which it can become "shown" and then "closed". Records keep creation order, so the tests
 * address a placement by its index. The manager starts in the first frame, so its settings go in
 * before that frame and the tests' own requests mostly come after it. The later tests use the
 * service directly, without a manager.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ads/ad_manager.h"
#include "core/persistent_store.h"
#include "core/runtime.h"
#include "core/script_registry.h"
#include "platform/adservice/local_ad_service.h"
#include "support/allocation_counter.h"
#include "support/scene_builder.h"

namespace drift {
namespace {

// Game time of one frame. The number of frames needed for a fetch to land is worked out from it.
constexpr float kDt = 1.0f / 60;

// Each kind has its own text, so a request that read the wrong field shows up as a wrong unit in
// the rows.
const char* const kApp = "app-android";
const char* const kBanner = "banner-android";
const char* const kInterstitial = "interstitial-android";
const char* const kRewarded = "rewarded-android";
// runEveryRequest assigns these by index, so the order application, banner, interstitial, rewarded
// matters. None equals an Android identifier, or a mix-up could go unnoticed.
const char* const kIOSIds[] = {"app-ios", "banner-ios", "interstitial-ios", "rewarded-ios"};

// The part of a service record that the tests compare. With equality defaulted, whole vectors can
// be compared, which checks the number and order of the placements as well as their contents.
struct Row {
  std::string kind, unit, state;
  bool operator==(const Row&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Row;
// without it a failed comparison would not print readable rows.
void PrintTo(const Row& r, std::ostream* os) { *os << r.kind << " " << r.unit << " " << r.state; }

// Copies the records into strings of its own, so a result taken earlier keeps its states while the
// service moves on. The rewarded test relies on this for its before and after comparison.
std::vector<Row> rows(const LocalAdService& ads) {
  std::vector<Row> out;
  for (const AdRecord& r : ads.records()) out.push_back({r.kind, r.unit, r.state});
  return out;
}

// Counts the events a placement raises, beside the manager's own handlers.
struct Listener {
  int loaded = 0;
  int rewards = 0;
  void onLoaded(void*, const AdEventArgs&) { ++loaded; }
  void onReward(void*, const AdReward&) { ++rewards; }
};

// An ad service wired into a runtime as the app wires it, and the manager on object "Ads".
// The service is declared first: placements outlive the scripts subscribed to them.
struct Rig {
  LocalAdService ads;
  // Must stay above the runtime, which is constructed from it: members are initialised in
  // declaration order.
  PersistentStore store;
  Runtime rt{store};
  SceneObject object;

  // The two calls do different jobs. setAds gives the scripts a service to request from;
  // setServiceStage has the runtime's frames advance the fetches. The lifetime test uses the
  // second alone to let pending ads land.
  Rig() {
    rt.setAds(&ads);
    rt.setServiceStage(&ads);
  }

  // Every Android identifier set; the scene is committed, no frame run yet.
  AdManager& manager(bool bannerState) {
    // The settings are in place before the commit because the start, in the first frame, uses the
    // application identifier and, when BannerState is true, the banner unit.
    test::SceneBuilder b(rt);
    object = b.object("Ads");
    AdManager& m = b.script<AdManager>(object);
    m.BannerState = bannerState;
    m.AndroidAdsID = kApp;
    m.BannerAndroidAdsID = kBanner;
    m.InterstitialAndroidAdsID = kInterstitial;
    m.RewardedAndroidAdsID = kRewarded;
    b.commit(0);
    return m;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.frame(kDt);
  }
  // Enough frames for every fetch requested so far to land, and one more.
  void framesPastDelay() { frames(static_cast<int>(std::ceil(ads.loadDelaySeconds / kDt)) + 1); }
  // at() throws on an index without a record, so a missing placement fails the test instead of
  // reading past the end.
  std::string state(std::size_t i) const { return ads.records().at(i).state; }
};

// Each setting gets a fresh Rig, so initializeCount and the record indexes begin from nothing in
// both rounds.
TEST(AdManagerStart, InitialisesWithTheAndroidIdAndRequestsABannerOnlyWhenSet) {
  for (bool bannerState : {false, true}) {
    SCOPED_TRACE(bannerState);
    Rig rig;
    AdManager& m = rig.manager(bannerState);
    rig.frames(1);
    rig.framesPastDelay();

    EXPECT_EQ(rig.ads.initializeCount(), 1);
    EXPECT_EQ(rig.ads.applicationId(), kApp);
    std::vector<Row> expected;
    if (bannerState) expected.push_back({"banner", kBanner, "shown"});
    EXPECT_EQ(rows(rig.ads), expected);

    // The request stays available to the scene data either way.
    m.RequestBanner();
    // The extra request adds one record after those of the start. With BannerState false there are
    // 0 + 1 records and the new one has index 0; with it true there are 1 + 1 and it has index 1.
    EXPECT_EQ(rig.ads.records().size(), expected.size() + 1);
    EXPECT_EQ(rig.ads.indexOf(m.currentBanner()), expected.size());
  }
}

TEST(AdManagerBanner, SecondRequestMakesANewPlacementAndLeavesTheFirstShown) {
  Rig rig;
  AdManager& m = rig.manager(false);
  rig.frames(1);
  m.RequestBanner();
  // Kept here because the second request replaces the manager's current banner; the service still
  // knows the first one by this pointer.
  BannerPlacement* first = m.currentBanner();
  m.RequestBanner();
  rig.framesPastDelay();

  EXPECT_NE(m.currentBanner(), first);
  EXPECT_EQ(rig.ads.indexOf(first), 0u);
  EXPECT_EQ(rig.ads.indexOf(m.currentBanner()), 1u);
  EXPECT_EQ(rows(rig.ads),
            (std::vector<Row>{{"banner", kBanner, "shown"}, {"banner", kBanner, "shown"}}));
  // Both banners stay shown, and the later one, index 1, is on top.
  EXPECT_EQ(rig.ads.bannerOnTop(), 1u);
}

TEST(AdManagerInterstitial, ShowsOnceWhenItLoadsWithNoFurtherCall) {
  Rig rig;
  AdManager& m = rig.manager(false);
  rig.frames(1);
  m.RequestInterstitial();
  Listener seen;
  m.currentInterstitial()->loaded.add<&Listener::onLoaded>(&seen);
  const double requestedAt = rig.rt.clock().time();

  // It lands in the first frame whose game time reaches the request's plus the delay.
  const int frames = static_cast<int>(std::ceil(rig.ads.loadDelaySeconds / kDt)) + 2;
  for (int i = 0; i < frames; ++i) {
    rig.frames(1);
    // Half a frame of tolerance absorbs the rounding of summed frame times. With a delay of 0.5 s,
    // frame 30 after the request may read 0.49999 and still counts as due, while frame 29 gives
    // 0.4833 + 0.0083 = 0.4917 and does not.
    const bool due = rig.rt.clock().time() - requestedAt + kDt / 2 >= rig.ads.loadDelaySeconds;
    SCOPED_TRACE(i);
    EXPECT_EQ(rig.state(0), due ? "shown" : "requested");
    EXPECT_EQ(seen.loaded, due ? 1 : 0);
  }
  EXPECT_EQ(rig.ads.fullScreenOnTop(), 0u);

  EXPECT_TRUE(rig.ads.closeShown());
  // Waits a whole delay again after the close: the ad must neither come back nor raise its loaded
  // event a second time.
  rig.framesPastDelay();
  EXPECT_EQ(rig.state(0), "closed");
  EXPECT_EQ(seen.loaded, 1);
  EXPECT_EQ(rig.ads.fullScreenOnTop(), std::nullopt);
}

// Lets one test body drive both full-screen kinds. loadedOf looks up the manager's current
// placement when it is called, so the moment of the call decides whose event it returns.
struct FullScreenKind {
  const char* name;
  const char* unit;
  void (AdManager::*request)();
  Event<void*, const AdEventArgs&>* (*loadedOf)(AdManager&);
};

// Looks at the second placement right after the manager has handled the first one's event.
struct SecondWatcher {
  const LocalAdService* ads;
  std::string secondState;
  // Needs two records by the time the event fires, which holds because both requests are made
  // before any frame that could land the first.
  void onLoaded(void*, const AdEventArgs&) { secondState = ads->records().at(1).state; }
};

// The manager's handler shows its current placement, not the one that raised the event. After two
// requests the first event therefore shows the second ad, and the first stays "loaded".
TEST(AdManagerFullScreen, FirstPlacementsLoadedEventShowsTheSecondPlacement) {
  const FullScreenKind kinds[] = {
      {"interstitial", kInterstitial, &AdManager::RequestInterstitial,
       [](AdManager& m) { return &m.currentInterstitial()->loaded; }},
      {"rewarded", kRewarded, &AdManager::RequestRewarded,
       [](AdManager& m) { return &m.currentRewarded()->loaded; }},
  };
  for (const FullScreenKind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    Rig rig;
    AdManager& m = rig.manager(false);
    rig.frames(1);
    (m.*kind.request)();
    // Added after the manager's handler, so it runs right after it.
    SecondWatcher watcher{&rig.ads, ""};
    // Must sit between the two requests: after the second one, loadedOf would return the second
    // placement's event.
    kind.loadedOf(m)->add<&SecondWatcher::onLoaded>(&watcher);
    (m.*kind.request)();
    rig.framesPastDelay();

    // An ad shows only once loaded, so the second fetch must already be marked loaded when the
    // first one's event is raised.
    EXPECT_EQ(watcher.secondState, "shown");
    EXPECT_EQ(rows(rig.ads), (std::vector<Row>{{kind.name, kind.unit, "loaded"},
                                               {kind.name, kind.unit, "shown"}}));
    EXPECT_EQ(rig.ads.fullScreenOnTop(), 1u);
  }
}

TEST(AdManagerRewarded, EarnedRewardChangesNothing) {
  Rig rig;
  AdManager& m = rig.manager(false);
  rig.frames(1);
  m.RequestRewarded();
  // The manager listens to the reward, so the event really reaches its handler.
  EXPECT_EQ(m.currentRewarded()->earnedReward.size(), 1u);
  Listener seen;
  m.currentRewarded()->earnedReward.add<&Listener::onReward>(&seen);
  rig.framesPastDelay();
  ASSERT_EQ(rig.state(0), "shown");
  // Taken once the ad is shown, so a difference later could come only from the reward.
  const std::vector<Row> before = rows(rig.ads);

  EXPECT_TRUE(rig.ads.watchToEnd());
  EXPECT_FALSE(rig.ads.watchToEnd());  // once per ad
  // Gives a delayed effect of the reward time to appear before the checks.
  rig.framesPastDelay();

  EXPECT_EQ(seen.rewards, 1);
  EXPECT_TRUE(rig.store.values().empty());
  EXPECT_FALSE(rig.store.dirty());
  EXPECT_EQ(rows(rig.ads), before);
  // Watching to the end does not close the ad; it stays on top until closeShown.
  EXPECT_EQ(rig.ads.fullScreenOnTop(), 0u);
  EXPECT_TRUE(rig.object.activeSelf());
  EXPECT_TRUE(m.isLive());
}

TEST(AdManagerIds, EmptyAdUnitNeverLoads) {
  // Pairs a request with the unit field it reads, so that exactly this field is emptied before the
  // call.
  struct Case {
    void (AdManager::*request)();
    std::string AdManager::*unit;
  };
  const Case cases[] = {
      {&AdManager::RequestBanner, &AdManager::BannerAndroidAdsID},
      {&AdManager::RequestInterstitial, &AdManager::InterstitialAndroidAdsID},
      {&AdManager::RequestRewarded, &AdManager::RewardedAndroidAdsID},
  };
  Rig rig;
  AdManager& m = rig.manager(false);
  rig.frames(1);
  for (const Case& c : cases) {
    m.*c.unit = "";
    (m.*c.request)();
  }
  Listener seen;
  m.currentInterstitial()->loaded.add<&Listener::onLoaded>(&seen);
  m.currentRewarded()->loaded.add<&Listener::onLoaded>(&seen);
  // Waits two delays, not one, to show that a failure is final and no later fetch turns it into a
  // load.
  rig.framesPastDelay();
  rig.framesPastDelay();

  EXPECT_EQ(rows(rig.ads), (std::vector<Row>{{"banner", "", "failed"},
                                             {"interstitial", "", "failed"},
                                             {"rewarded", "", "failed"}}));
  // One listener serves both full-screen placements, so zero covers them both.
  EXPECT_EQ(seen.loaded, 0);
  EXPECT_EQ(rig.ads.bannerRect(1080, 1920), std::nullopt);
  EXPECT_EQ(rig.ads.fullScreenOnTop(), std::nullopt);
}

struct Outcome {
  std::string applicationId;
  std::vector<Row> rows;
};

// Starts with a banner, then both full-screen requests, until they have all landed.
Outcome runEveryRequest(bool withIOSIds) {
  Rig rig;
  AdManager& m = rig.manager(true);
  // The iOS fields are filled before the first frame, so the start has the chance to read them as
  // well as the requests.
  if (withIOSIds) {
    m.IOSAdsID = kIOSIds[0];
    m.BannerIOSAdsID = kIOSIds[1];
    m.InterstitialIOSAdsID = kIOSIds[2];
    m.RewardedIOSAdsID = kIOSIds[3];
  }
  rig.frames(1);
  m.RequestInterstitial();
  m.RequestRewarded();
  rig.framesPastDelay();
  return {rig.ads.applicationId(), rows(rig.ads)};
}

TEST(AdManagerIds, IOSIdentifiersAreNeverRead) {
  const Outcome without = runEveryRequest(false);
  const Outcome with = runEveryRequest(true);
  EXPECT_EQ(with.applicationId, without.applicationId);
  EXPECT_EQ(with.rows, without.rows);
  // Keeps the comparison from passing on two empty lists: one banner from the start and two
  // requested ads make three.
  EXPECT_EQ(with.rows.size(), 3u);
  for (const char* ios : kIOSIds) {
    EXPECT_NE(with.applicationId, ios);
    for (const Row& r : with.rows) EXPECT_NE(r.unit, ios);
  }
}

// The unit is taken at the moment of the request. Changing the banner field afterwards gives the
// second banner the new unit, while record 0 keeps the old one.
TEST(AdManagerRecords, FollowEveryPlacementInOrder) {
  Rig rig;
  AdManager& m = rig.manager(true);
  rig.frames(1);  // started: the banner
  m.RequestRewarded();
  m.InterstitialAndroidAdsID = "";
  m.RequestInterstitial();
  m.BannerAndroidAdsID = "second-banner";
  m.RequestBanner();

  EXPECT_EQ(rows(rig.ads), (std::vector<Row>{{"banner", kBanner, "requested"},
                                             {"rewarded", kRewarded, "requested"},
                                             {"interstitial", "", "requested"},
                                             {"banner", "second-banner", "requested"}}));
  rig.framesPastDelay();
  EXPECT_EQ(rows(rig.ads), (std::vector<Row>{{"banner", kBanner, "shown"},
                                             {"rewarded", kRewarded, "shown"},
                                             {"interstitial", "", "failed"},
                                             {"banner", "second-banner", "shown"}}));
  // Closes the rewarded ad, index 1. The second call returns false although two banners are still
  // shown, since it closes full-screen ads only.
  EXPECT_TRUE(rig.ads.closeShown());
  EXPECT_EQ(rig.state(1), "closed");
  EXPECT_FALSE(rig.ads.closeShown());
}

enum class Teardown { ReplaceScene, DestroyObject, DestroyRuntime };

// The service is declared before the runtime and owns the placements, so the pointers taken from
// the manager stay valid after each teardown. Rig is not used because here the runtime must be
// destroyed on its own.
TEST(AdManagerLifetime, NoSubscriptionOutlivesTheScript) {
  const std::pair<const char*, Teardown> cases[] = {
      {"scene replaced", Teardown::ReplaceScene},
      {"object destroyed", Teardown::DestroyObject},
      {"runtime torn down", Teardown::DestroyRuntime},
  };
  for (const auto& [name, how] : cases) {
    SCOPED_TRACE(name);
    LocalAdService service;
    // The second store is for the runtime that replaces a destroyed one.
    PersistentStore s, s2;
    auto runtime = std::make_unique<Runtime>(s);
    runtime->setAds(&service);
    runtime->setServiceStage(&service);
    test::SceneBuilder b(*runtime);
    SceneObject o = b.object("Ads");
    AdManager& m = b.script<AdManager>(o);
    m.InterstitialAndroidAdsID = kInterstitial;
    m.RewardedAndroidAdsID = kRewarded;
    b.commit(0);
    runtime->frame(kDt);
    m.RequestInterstitial();
    m.RequestRewarded();
    // Taken before the teardown, after which the manager must not be touched.
    InterstitialPlacement* interstitial = m.currentInterstitial();
    RewardedPlacement* rewarded = m.currentRewarded();

    switch (how) {
      case Teardown::ReplaceScene: {
        test::SceneBuilder next(*runtime);
        next.object("Other");
        next.commit(1);
        break;
      }
      case Teardown::DestroyObject:
        o.destroy();
        runtime->frame(kDt);
        break;
      case Teardown::DestroyRuntime:
        runtime.reset();
        break;
    }
    EXPECT_EQ(interstitial->loaded.size(), 0u);
    EXPECT_EQ(rewarded->loaded.size(), 0u);
    EXPECT_EQ(rewarded->earnedReward.size(), 0u);

    // The ads land with nobody listening: nothing is called and nothing shows.
    if (!runtime) {
      // A fresh runtime with no scripts: it only supplies the frames that the pending fetches need
      // to land.
      runtime = std::make_unique<Runtime>(s2);
      runtime->setServiceStage(&service);
    }
    // 30 frames are 0.5 s of game time, which must cover the load delay; with a longer delay the
    // rows below would still read "requested".
    for (int i = 0; i < 30; ++i) runtime->frame(kDt);
    EXPECT_EQ(rows(service), (std::vector<Row>{{"interstitial", kInterstitial, "loaded"},
                                               {"rewarded", kRewarded, "loaded"}}));
    EXPECT_EQ(service.fullScreenOnTop(), std::nullopt);
  }
}

// Hiding the object drops the manager's handler and showing it again puts it back, while the
// placement and its fetch carry on. The hidden frame must end before the ad lands, because an ad
// landing with no handler stays "loaded".
TEST(AdManagerLifetime, HiddenAndShownAgainBeforeTheAdLoadsStillShowsIt) {
  Rig rig;
  AdManager& m = rig.manager(false);
  rig.frames(1);
  m.RequestInterstitial();
  rig.object.setActive(false);
  rig.frames(1);
  EXPECT_EQ(m.currentInterstitial()->loaded.size(), 0u);
  rig.object.setActive(true);
  rig.framesPastDelay();
  // Exactly one: showing the object again must not subscribe the handler twice.
  EXPECT_EQ(m.currentInterstitial()->loaded.size(), 1u);
  EXPECT_EQ(rig.state(0), "shown");
}

TEST(AdManagerWithoutService, DoesNothing) {
  PersistentStore s;
  Runtime runtime(s);
  test::SceneBuilder b(runtime);
  AdManager& m = b.script<AdManager>(b.object("Ads"));
  // Makes the start take the banner path too, so it is tried without a service as well as the
  // three direct calls.
  m.BannerState = true;
  m.BannerAndroidAdsID = kBanner;
  b.commit(0);
  runtime.frame(kDt);
  m.RequestBanner();
  m.RequestInterstitial();
  m.RequestRewarded();
  for (int i = 0; i < 30; ++i) runtime.frame(kDt);
  EXPECT_EQ(m.currentBanner(), nullptr);
  EXPECT_EQ(m.currentInterstitial(), nullptr);
  EXPECT_EQ(m.currentRewarded(), nullptr);
}

TEST(AdManagerType, RegistersEverySettingAndRequestByName) {
  ScriptRegistry registry;
  registry.add<AdManager>();
  const ScriptType* type = registry.find("AdManager");
  ASSERT_NE(type, nullptr);
  const std::pair<const char*, FieldKind> fields[] = {
      {"BannerState", FieldKind::Bool},
      {"AndroidAdsID", FieldKind::Text},
      {"IOSAdsID", FieldKind::Text},
      {"BannerAndroidAdsID", FieldKind::Text},
      {"BannerIOSAdsID", FieldKind::Text},
      {"InterstitialAndroidAdsID", FieldKind::Text},
      {"InterstitialIOSAdsID", FieldKind::Text},
      {"RewardedAndroidAdsID", FieldKind::Text},
      {"RewardedIOSAdsID", FieldKind::Text},
  };
  for (const auto& [name, kind] : fields) {
    SCOPED_TRACE(name);
    const FieldDesc* f = type->field(name);
    // Must be an ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, kind);
  }

  // The operations reach the script: each makes its own kind of placement.
  Rig rig;
  test::SceneBuilder b(rig.rt);
  // The script is made through its registered type instead of Rig::manager, so its fields and
  // operations are reached by name alone.
  SceneScript& script = rig.rt.stageScript(b.object("Ads"), type->make());
  type->field("RewardedAndroidAdsID")->assign(script, std::string(kRewarded));
  b.commit(0);
  for (const char* op : {"RequestBanner", "RequestInterstitial", "RequestRewarded"}) {
    const OpDesc* d = type->op(op);
    ASSERT_NE(d, nullptr) << op;
    d->call(script, 0);
  }
  // No frame has run, so the manager has not started and has added no banner of its own. Only the
  // rewarded row has a unit, which shows that the assignment by name reached the right field.
  EXPECT_EQ(rows(rig.ads), (std::vector<Row>{{"banner", "", "requested"},
                                             {"interstitial", "", "requested"},
                                             {"rewarded", kRewarded, "requested"}}));
}

// No manager is present, so nothing shows a full-screen ad by itself. The creation order fixes the
// indexes: 0 is never loaded, 1 is the interstitial and 2 the rewarded ad.
TEST(LocalAdService, OnlyALoadedAdShowsAndTheLatestShownIsOnTop) {
  Rig rig;
  LocalAdService& ads = rig.ads;
  InterstitialPlacement* idle = ads.createInterstitial("never-loaded");
  InterstitialPlacement* interstitial = ads.createInterstitial("i");
  RewardedPlacement* rewarded = ads.createRewarded("r");
  rig.frames(1);
  interstitial->load(AdFetchRequest::build());
  rewarded->load(AdFetchRequest::build());
  interstitial->show();  // not loaded yet: nothing
  EXPECT_EQ(rig.state(1), "requested");
  rig.framesPastDelay();
  idle->show();
  EXPECT_EQ(rig.state(0), "requested");
  // The early show() was ignored and not remembered, otherwise this would read "shown".
  EXPECT_EQ(rig.state(1), "loaded");

  interstitial->show();
  rewarded->show();
  EXPECT_EQ(ads.fullScreenOnTop(), 2u);
  EXPECT_TRUE(ads.watchToEnd());
  EXPECT_TRUE(ads.closeShown());
  // Closing the top ad uncovers the one shown before it, so the top goes from 2 back to 1 and then
  // to none.
  EXPECT_EQ(ads.fullScreenOnTop(), 1u);
  EXPECT_FALSE(ads.watchToEnd());  // an interstitial pays nothing
  EXPECT_TRUE(ads.closeShown());
  EXPECT_EQ(ads.fullScreenOnTop(), std::nullopt);
  EXPECT_EQ(rows(ads), (std::vector<Row>{{"interstitial", "never-loaded", "requested"},
                                         {"interstitial", "i", "closed"},
                                         {"rewarded", "r", "closed"}}));
}

// On a short side of 1080 the 320 by 50 banner grows by 1.5 to 480 by 75, and on 320 by 480 it
// keeps its size. Centring gives (1080 - 480) / 2 = 300; a width of 1921 gives 720.5, cut to 720.
// At the bottom, y is 1920 - 75 = 1845.
TEST(LocalAdService, BannerSitsCentredAtItsAnchoredEdge) {
  struct Case {
    AdPosition position;
    int screenW, screenH;
    AdRect rect;
  };
  const Case cases[] = {
      {AdPosition::Top, 1080, 1920, {300, 0, 480, 75}},
      {AdPosition::Top, 320, 480, {0, 0, 320, 50}},
      {AdPosition::Top, 1921, 1080, {720, 0, 480, 75}},
      {AdPosition::Bottom, 1080, 1920, {300, 1845, 480, 75}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screenW << "x" << c.screenH);
    Rig rig;
    rig.ads.createBanner("b", AdSize::standardBanner(), c.position)->load(AdFetchRequest::build());
    EXPECT_EQ(rig.ads.bannerRect(c.screenW, c.screenH), std::nullopt);  // not loaded yet
    rig.frames(1);
    rig.framesPastDelay();
    // No show() was called: unlike the full-screen kinds, a banner appears as soon as it loads.
    EXPECT_EQ(rig.ads.bannerRect(c.screenW, c.screenH), c.rect);
  }
}

TEST(LocalAdService, CloseBoxSitsTopRightOnlyWhileAFullScreenAdShows) {
  struct Case {
    int screenW, screenH;
    Rect rect;
  };
  // 64 px a side 16 px in from the corner on a screen whose short side is 720 pixels, scaled
  // with the short side, never under 32 px.
  const Case cases[] = {
      {1280, 720, {1200, 16, 64, 64}},
      {1080, 1920, {1080 - 120, 24, 96, 96}},
      {320, 240, {320 - 32 - 16.0f / 3, 16.0f / 3, 32, 32}},
  };
  // For 1080 by 1920 the scale is 1080 / 720 = 1.5, so the side is 96, the margin 24 and x is 1080
  // - 96 - 24 = 960. For 320 by 240 it is 1/3: the side would be 21.3 and is raised to 32, but the
  // margin stays 16/3, so x is about 282.7.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screenW << "x" << c.screenH);
    Rig rig;
    rig.ads.createBanner("b", AdSize::standardBanner(), AdPosition::Top)
        ->load(AdFetchRequest::build());
    InterstitialPlacement* full = rig.ads.createInterstitial("i");
    full->load(AdFetchRequest::build());
    rig.frames(1);
    rig.framesPastDelay();
    EXPECT_EQ(rig.ads.closeRect(c.screenW, c.screenH), std::nullopt);  // a banner has none
    full->show();
    const std::optional<Rect> r = rig.ads.closeRect(c.screenW, c.screenH);
    ASSERT_TRUE(r.has_value());
    // Compared as floats with tolerance, since the smallest screen's position contains thirds.
    EXPECT_FLOAT_EQ(r->x, c.rect.x);
    EXPECT_FLOAT_EQ(r->y, c.rect.y);
    EXPECT_FLOAT_EQ(r->width, c.rect.width);
    EXPECT_FLOAT_EQ(r->height, c.rect.height);
    ASSERT_TRUE(rig.ads.closeShown());
    EXPECT_EQ(rig.ads.closeRect(c.screenW, c.screenH), std::nullopt);
  }
}

TEST(LocalAdService, FetchStepAllocatesNothingOncePlacementsExist) {
  Rig rig;
  AdManager& m = rig.manager(true);
  rig.frames(1);
  m.RequestInterstitial();
  m.RequestRewarded();
  rig.frames(1);  // warm-up
  // The count starts after the requests and one warm-up frame, so making the placements is left
  // out. The measured frames include the landings, the loaded events and the manager's own show
  // calls.
  const long long before = test::allocationCount();
  rig.framesPastDelay();
  // Read before rows() is called below, because that builds strings and a vector and would add
  // allocations of its own.
  EXPECT_EQ(test::allocationCount() - before, 0);
  // The frames did land the ads, so the step was not idle.
  EXPECT_EQ(rows(rig.ads), (std::vector<Row>{{"banner", kBanner, "shown"},
                                             {"interstitial", kInterstitial, "shown"},
                                             {"rewarded", kRewarded, "shown"}}));
}

}  // namespace
}  // namespace drift
