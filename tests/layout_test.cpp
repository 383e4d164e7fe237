// The screen as the player sees it on phones and monitors of each shape: in every scene and in
// each thing it may show at once (the play screen, or one panel with buttons over it), nothing
// the player reads lies under the banner, a control or a picture a script draws (the minimap),
// nor is cut by the panel in part; no two controls overlap, everything sits on the screen, and
// every control is at least 9 mm across. The driving controls hide while a panel with buttons
// shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/ads.h"
#include "core/runtime.h"
#include "core/text_label.h"
#include "core/ui.h"
#include "menu/pause_menu.h"
#include "menu/tab_pages.h"
#include "platform/adservice/local_ad_service.h"
#include "support/track_scene.h"

namespace drift {
namespace {

struct Screen {
  int width, height;
  float ppi = 0;  // 0: the density taken for a window whose own is unknown
  UiScreen ui() const { return {width, height, ppi}; }
};
void PrintTo(const Screen& s, std::ostream* os) {
  *os << s.width << "x" << s.height;
  if (s.ppi > 0) *os << " at " << s.ppi << " ppi";
}

// 16:9, 19.5:9 and 4:3 monitors and phones on their side, and phones held upright: at the
// density taken when the platform tells none, and at real ones. A phone's short side is some
// two and a half inches: a 19.5:9 one of 420 ppi, an 844 x 390 page at twice its CSS pixels
// (160 of them an inch) and the same phone held upright; a tablet; monitors.
const Screen kScreens[] = {
    {1280, 720},      {2400, 1080},      {1024, 768},      {720, 1280},
    {1080, 2340},     {2400, 1080, 420}, {1688, 780, 320}, {1080, 2340, 420},
    {780, 1688, 320}, {2048, 1536, 264}, {1280, 720, 96},  {3840, 2160, 163},
};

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

bool inside(SceneObject o, SceneObject ancestor) {
  for (SceneObject p = o; p.present(); p = p.parent())
    if (p == ancestor) return true;
  return false;
}

// The pages of each tab group but the k-th (or its last, when it has fewer): those that do not
// show while the k-th is chosen.
std::vector<SceneObject> pagesHidden(const SceneGraph& g, std::size_t k) {
  std::vector<SceneObject> hidden;
  for (std::uint32_t i : g.order())
    if (const auto* tabs = static_cast<const TabPages*>(g.handle(i).script(TabPages::kTypeName)))
      for (std::size_t p = 0; p < tabs->pages.size(); ++p)
        if (p != std::min(k, tabs->pages.size() - 1)) hidden.push_back(tabs->pages[p]);
  return hidden;
}

std::size_t mostPages(const SceneGraph& g) {
  std::size_t most = 1;
  for (std::uint32_t i : g.order())
    if (const auto* tabs = static_cast<const TabPages*>(g.handle(i).script(TabPages::kTypeName)))
      most = std::max(most, tabs->pages.size());
  return most;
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
  bool hud;  // outside the panel shown
};

class Layout : public ::testing::TestWithParam<Screen> {};

TEST_P(Layout, NothingReadSitsUnderTheBannerOrAControlAndEveryControlIsNineMillimetres) {
  const Screen s = GetParam();
  const std::optional<Rect> banner = bannerRect(s);
  ASSERT_TRUE(banner.has_value());
  const float minTouch = minTouchPixels(pixelsPerInch(s.ppi, s.width, s.height));
  const UiScreen screen = s.ui();
  for (int scene = 0; scene < 8; ++scene) {
    test::LoadedScene loaded(scene);
    const SceneGraph& g = loaded.runtime.graph();
    // What the scripts draw over the scene themselves (the minimap).
    loaded.runtime.gui().setScreenSize(s.width, s.height);
    loaded.runtime.gui().setPixelsPerInch(s.ppi);
    loaded.runtime.frame(1.0f / 60);
    std::vector<Rect> drawn;
    for (std::size_t i = 0; i < loaded.runtime.gui().drawCallCount(); ++i)
      drawn.push_back(loaded.runtime.gui().drawCall(i).rect);
    // What shows together: the play screen (no panel), or one panel over it, the driving
    // controls hidden; with one page of each tab group. Every other object may show at some
    // point, whatever its flag now.
    std::vector<SceneObject> panels{SceneObject{}};
    for (std::uint32_t i : g.order())
      if (isModalPanel(g.handle(i), g)) panels.push_back(g.handle(i));
    for (std::size_t page = 0; page < mostPages(g); ++page)
      for (const SceneObject& panel : panels) {
        SCOPED_TRACE(testing::Message() << "scene " << scene << ", page " << page << ", "
                                        << (panel.present() ? panel.name() : "play"));
        const std::vector<SceneObject> hidden = pagesHidden(g, page);
        const Rect cover = panel.present() ? panel.get<UIRect>()->screenRect(screen) : Rect{};
        std::vector<Shown> shown;
        for (std::uint32_t i : g.order()) {
          SceneObject o = g.handle(i);
          const UIRect* r = o.get<UIRect>();
          const SceneObject in = panelOf(o, g);
          if (!r || (in.present() && in != panel) || (panel.present() && o.get<UIDriveControl>()) ||
              std::any_of(hidden.begin(), hidden.end(),
                          [o](SceneObject h) { return inside(o, h); }))
            continue;
          const Rect rect = r->screenRect(screen);
          // What the panel hides wholly is not there to read while it shows; what it would cut
          // in part is a fault.
          const bool hud = panel.present() && !in.present();
          const bool behind = hud && within(cover, rect);
          shown.push_back({std::string(o.name()), rect, isControl(o),
                           o.get<TextLabel>() && !isControl(o) && !behind, hud});
        }
        for (const Shown& a : shown) {
          const Rect& r = a.rect;
          EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= static_cast<float>(s.width) &&
                      r.y + r.height <= static_cast<float>(s.height))
              << a.name << " leaves the screen";
          if (a.control) {
            // A rounding's worth under is still 9 mm.
            EXPECT_TRUE(r.width >= minTouch - 0.01f && r.height >= minTouch - 0.01f)
                << a.name << " is " << r.width << "x" << r.height << " px, under " << minTouch;
          }
          if (a.readable) {
            EXPECT_FALSE(overlap(r, *banner)) << a.name << " under the banner";
            EXPECT_TRUE(!a.hud || !overlap(r, cover)) << a.name << " cut by the panel";
            for (const Rect& d : drawn) EXPECT_FALSE(overlap(r, d)) << a.name << " under a picture";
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

// What each platform reports becomes the drawable's density, or 0 (unknown) when it is missing or
// cannot be a screen's.
TEST(Layout, PlatformReportsBecomeADensityOrNone) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Desktop {
    float hdpi, vdpi, pixelsPerPoint, ppi;
  };
  const Desktop desktops[] =
      {
          {96, 96, 1, 96},  {109, 108, 1, 109}, {110, 110, 2, 220},  // a high-DPI window
          {0, 0, 1, 0},     {-96, -96, 1, 0},   {30, 30, 1, 0},     {5000, 5000, 1, 0},
          {nan, nan, 1, 0}, {inf, 96, 1, 0},    {96, 96, 0, 0},     {96, 96, nan, 0},
          {0, 96, 1, 96},  // one axis missing: the other serves
      };
  for (const Desktop& d : desktops) {
    SCOPED_TRACE(testing::Message()
                 << d.hdpi << " x " << d.vdpi << " dpi, " << d.pixelsPerPoint << " px a point");
    EXPECT_FLOAT_EQ(desktopPixelsPerInch(d.hdpi, d.vdpi, d.pixelsPerPoint), d.ppi);
  }
  struct Page {
    bool coarse;
    float canvasPerCss, ppi;
  };
  const Page pages[] = {
      {true, 2, 320}, {true, 3, 480},  {true, 1.5f, 240},  // a phone at a render scale
      {false, 1, 96}, {false, 2, 192}, {true, 0, 0},      {true, nan, 0}, {true, -1, 0},
  };
  for (const Page& p : pages) {
    SCOPED_TRACE(testing::Message() << (p.coarse ? "touch, " : "mouse, ") << p.canvasPerCss);
    EXPECT_FLOAT_EQ(pagePixelsPerInch(p.coarse, p.canvasPerCss), p.ppi);
  }
}

// The touch size grows past the layout's only where 9 mm takes more of the reference pixels: on
// a phone, not on a monitor or at the density taken for an unknown one.
TEST(Layout, TheTouchSizeIsNineMillimetresOrTheLayouts) {
  struct Case {
    UiScreen screen;
    float touch;
  };
  const Case cases[] = {
      {{1280, 720, 0}, 58},       {{1080, 2400, 0}, 58},      {{1280, 720, 96}, 58},
      {{3840, 2160, 163}, 58},    {{2400, 1080, 420}, 99.2f}, {{1080, 2340, 420}, 99.2f},
      {{1688, 780, 320}, 104.7f}, {{844, 390, 160}, 104.7f},  // the same page at half the pixels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.screen.width << "x" << c.screen.height << " at " << c.screen.pixelsPerInch);
    EXPECT_NEAR(UIRect::touchSize(c.screen), c.touch, 0.05f);
  }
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

// The garage's paint tabs: one palette at a time, the body's first; its tab drawn in its own
// colour, the other dimmed.
TEST(Layout, ThePaintTabsShowOnePaletteAtATime) {
  test::LoadedScene loaded(0);
  Runtime& rt = loaded.runtime;
  rt.frame(1.0f / 60);
  const SceneGraph& g = rt.graph();
  const SceneObject pages[] = {g.find("BodyPalette"), g.find("RimPalette")};
  const SceneObject tabs[] = {g.find("BodyTab"), g.find("RimTab")};
  const float own = tabs[0].get<UIImage>()->color.r;
  auto expectShown = [&](int chosen) {
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(pages[k].activeInHierarchy(), k == chosen) << k;
      EXPECT_EQ(tabs[k].get<UIImage>()->color.r == own, k == chosen) << k;
    }
  };
  expectShown(0);
  for (const int chosen : {1, 0}) {
    SCOPED_TRACE(chosen);
    ASSERT_TRUE(tabs[chosen].get<UIButton>()->press());
    rt.frame(1.0f / 60);
    expectShown(chosen);
  }
}

}  // namespace
}  // namespace drift
