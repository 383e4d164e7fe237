// The screen as the player sees it on phones and monitors of each shape: in every scene and in
// each thing it may show at once (the play screen, or one panel with buttons over it), nothing
// the player reads lies under the banner or a control, no two controls overlap, everything sits
// on the screen, and every control is at least 9 mm across. The driving controls hide while a
// panel with buttons shows.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/ads.h"
#include "core/runtime.h"
#include "core/text_label.h"
#include "core/ui.h"
#include "menu/pause_menu.h"
#include "platform/adservice/local_ad_service.h"
#include "support/track_scene.h"

namespace drift {
namespace {

struct Screen {
  int width, height;
};
void PrintTo(const Screen& s, std::ostream* os) { *os << s.width << "x" << s.height; }

// 16:9, 19.5:9 and 4:3 monitors and phones on their side, and phones held upright.
const Screen kScreens[] = {{1280, 720}, {2400, 1080}, {1024, 768}, {720, 1280}, {1080, 2340}};

bool overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool within(const Rect& outer, const Rect& r) {
  return r.x >= outer.x && r.y >= outer.y && r.x + r.width <= outer.x + outer.width &&
         r.y + r.height <= outer.y + outer.height;
}

bool isControl(SceneObject o) { return o.get<UIButton>() || o.get<UIDriveControl>(); }

// A panel with buttons: an image whose children hold a button. While one shows, it is what the
// player deals with.
bool isModalPanel(SceneObject o, const SceneGraph& g) {
  if (!o.get<UIImage>() || !o.get<UIRect>()) return false;
  for (std::uint32_t i : g.order())
    if (g.handle(i).parent() == o && g.handle(i).get<UIButton>()) return true;
  return false;
}

SceneObject panelOf(SceneObject o, const SceneGraph& g) {
  for (SceneObject p = o; p.present(); p = p.parent())
    if (isModalPanel(p, g)) return p;
  return {};
}

// The banner the garage asks for, which stays on screen through the scenes after it.
std::optional<Rect> bannerRect(Screen s) {
  LocalAdService ads;
  PersistentStore store;
  Runtime rt(store);
  rt.setAds(&ads);
  rt.setServiceStage(&ads);
  ads.createBanner("banner", AdSize::standardBanner(), AdPosition::Top)
      ->load(AdFetchRequest::build());
  for (int i = 0; i < 60 && !ads.bannerOnTop(); ++i) rt.frame(1.0f / 60);
  const std::optional<AdRect> r = ads.bannerRect(s.width, s.height);
  if (!r) return std::nullopt;
  return Rect{static_cast<float>(r->x), static_cast<float>(r->y), static_cast<float>(r->w),
              static_cast<float>(r->h)};
}

struct Shown {
  std::string name;
  Rect rect;
  bool control, readable;
};

class Layout : public ::testing::TestWithParam<Screen> {};

TEST_P(Layout, NothingReadSitsUnderTheBannerOrAControlAndEveryControlIsNineMillimetres) {
  const Screen s = GetParam();
  const std::optional<Rect> banner = bannerRect(s);
  ASSERT_TRUE(banner.has_value());
  const float minTouch = minTouchPixels(pixelsPerInch(0, s.width, s.height));
  for (int scene = 0; scene < 8; ++scene) {
    test::LoadedScene loaded(scene);
    const SceneGraph& g = loaded.runtime.graph();
    // What shows together: the play screen (no panel), or one panel over it, the driving
    // controls hidden. Every other object may show at some point, whatever its flag now.
    std::vector<SceneObject> panels{SceneObject{}};
    for (std::uint32_t i : g.order())
      if (isModalPanel(g.handle(i), g)) panels.push_back(g.handle(i));
    for (const SceneObject& panel : panels) {
      SCOPED_TRACE(testing::Message()
                   << "scene " << scene << ", " << (panel.present() ? panel.name() : "play"));
      const Rect cover =
          panel.present() ? panel.get<UIRect>()->screenRect(s.width, s.height) : Rect{};
      std::vector<Shown> shown;
      for (std::uint32_t i : g.order()) {
        SceneObject o = g.handle(i);
        const UIRect* r = o.get<UIRect>();
        const SceneObject in = panelOf(o, g);
        if (!r || (in.present() && in != panel) || (panel.present() && o.get<UIDriveControl>()))
          continue;
        const Rect rect = r->screenRect(s.width, s.height);
        // What the panel hides wholly is not there to read while it shows.
        const bool behind = panel.present() && !in.present() && within(cover, rect);
        shown.push_back({std::string(o.name()), rect, isControl(o),
                         o.get<TextLabel>() && !isControl(o) && !behind});
      }
      for (const Shown& a : shown) {
        const Rect& r = a.rect;
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= static_cast<float>(s.width) &&
                    r.y + r.height <= static_cast<float>(s.height))
            << a.name << " leaves the screen";
        if (a.control) {
          EXPECT_TRUE(r.width >= minTouch && r.height >= minTouch)
              << a.name << " is " << r.width << "x" << r.height << " px, under " << minTouch;
        }
        if (a.readable) {
          EXPECT_FALSE(overlap(r, *banner)) << a.name << " under the banner";
        }
        for (const Shown& b : shown) {
          if (&a == &b || !b.control) continue;
          if (a.readable) {
            EXPECT_FALSE(overlap(r, b.rect)) << a.name << " under " << b.name;
          }
          if (a.control && &a < &b) {
            EXPECT_FALSE(overlap(r, b.rect)) << a.name << " on " << b.name;
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, Layout, ::testing::ValuesIn(kScreens));

TEST(Layout, TheDensityIsTheDisplaysOrAPhonesScaledToTheWindow) {
  // 9 mm is 56.7 px at 160 px per inch.
  EXPECT_NEAR(minTouchPixels(pixelsPerInch(0, 1280, 720)), 56.69f, 0.01f);
  EXPECT_NEAR(minTouchPixels(pixelsPerInch(0, 1080, 2400)), 85.04f, 0.01f);
  EXPECT_NEAR(minTouchPixels(pixelsPerInch(420, 1080, 2400)), 148.82f, 0.01f);
}

// On a track the pedals and steering go while the pause menu, the results or the time-up panel
// shows, and come back when the run goes on.
TEST(Layout, DrivingControlsHideWhileAPanelWithButtonsShows) {
  for (const char* panel : {"PausePanel", "Final Game", "TimeUp"}) {
    SCOPED_TRACE(panel);
    test::LoadedScene loaded(3);
    Runtime& rt = loaded.runtime;
    SceneObject controls = rt.graph().find("DriveControls"), shown = rt.graph().find(panel);
    auto* pause = static_cast<PauseMenu*>(rt.graph().find("Pause").script("PauseMenu"));
    ASSERT_TRUE(controls.present() && shown.present() && pause);
    rt.graph().find("Final Game").setActive(false);  // shown only once the laps are done
    for (int i = 0; i < 3; ++i) rt.frame(1.0f / 60);
    ASSERT_TRUE(controls.activeInHierarchy());
    const bool byPause = std::string(panel) == "PausePanel";
    if (byPause)
      pause->Pause();
    else
      shown.setActive(true);
    for (int i = 0; i < 3; ++i) rt.frame(1.0f / 60);
    EXPECT_TRUE(shown.activeInHierarchy());
    EXPECT_FALSE(controls.activeInHierarchy());
    if (byPause) {
      pause->Resume();
      for (int i = 0; i < 3; ++i) rt.frame(1.0f / 60);
      EXPECT_TRUE(controls.activeInHierarchy());
    }
  }
}

}  // namespace
}  // namespace drift
