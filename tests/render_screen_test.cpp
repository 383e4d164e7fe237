// What the renderer puts on screen, read back from a real GL ES 3.0 context (a hidden SDL window;
// CI runs this under Xvfb with a software GL renderer). Scenes are built by hand or loaded.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/game.h"
#include "camera/gui_manager.h"
#include "core/camera.h"
#include "core/collider_shape.h"
#include "core/persistent_store.h"
#include "core/runtime.h"
#include "core/text_label.h"
#include "core/track.h"
#include "core/ui.h"
#include "platform/adservice/local_ad_service.h"
#include "platform/model/car_model.h"
#include "platform/render/lighting.h"
#include "platform/render/renderer.h"
#include "platform/render/texture_cache.h"
#include "platform/render/tire_effects.h"
#include "platform/render/view.h"
#include "support/allocation_counter.h"
#include "support/run_drift.h"
#include "support/scene_builder.h"
#include "support/track_scene.h"
#include "vehicle/car.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

// For the sanitizer build: the leak checker cannot see the driver's compiled shaders, which live
// in memory it does not scan, nor a buffer that the message bus library (opened by the SDL video
// layer) keeps to the end; none of them is ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:swrast_dri.so\nleak:libLLVM\n";
}

namespace drift {
namespace {

constexpr float kDt = 1.0f / 60;
constexpr int kWidth = 800, kHeight = 480;

// One hidden window with a GL ES 3.0 context for the whole run. It is never torn down: the
// driver then stays loaded until exit, and what it holds stays reachable for the leak checker.
class GlContext {
 public:
  static GlContext& get() {
    static GlContext* context = new GlContext;
    return *context;
  }
  bool ok() const { return context_ != nullptr; }
  const std::string& error() const { return error_; }

 private:
  GlContext() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      error_ = std::string("SDL_Init: ") + SDL_GetError();
      return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window_ = SDL_CreateWindow("render test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) {
      error_ = std::string("SDL_CreateWindow: ") + SDL_GetError();
      return;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) error_ = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
  }
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::string error_;
};

struct Pixel {
  int r, g, b;
};

struct Image {
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
  Pixel at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)) *
                          4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

bool inside(const Rect& r, int x, int y) {
  const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
  return cx >= r.x && cx < r.x + r.width && cy >= r.y && cy < r.y + r.height;
}

using Test = bool (*)(Pixel);
bool magenta(Pixel p) { return p.r > 150 && p.b > 150 && p.g < 90; }
bool green(Pixel p) { return p.g > 200 && p.r < 60 && p.b < 60; }
bool blue(Pixel p) { return p.b > 200 && p.r < 60 && p.g < 60; }
bool cyan(Pixel p) { return p.g > 120 && p.b > 120 && p.r < 60; }

struct Count {
  int in = 0, out = 0;
  int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
  int bands = 0;  // runs of rows with a match, inside the rectangle
};

Count count(const Image& img, const Rect& r, Test test) {
  Count c;
  bool previousRow = false;
  for (int y = 0; y < img.height; ++y) {
    bool row = false;
    for (int x = 0; x < img.width; ++x) {
      if (!test(img.at(x, y))) continue;
      if (!inside(r, x, y)) {
        ++c.out;
        continue;
      }
      ++c.in;
      row = true;
      c.minX = std::min(c.minX, x);
      c.maxX = std::max(c.maxX, x);
      c.minY = std::min(c.minY, y);
      c.maxY = std::max(c.maxY, y);
    }
    if (row && !previousRow) ++c.bands;
    previousRow = row;
  }
  return c;
}

int countAll(const Image& img, Test test) {
  return count(img, {0, 0, static_cast<float>(img.width), static_cast<float>(img.height)}, test).in;
}

// Test names from a table row's `name`.
struct RowName {
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    return info.param.name;
  }
};

class RenderScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GlContext::get().ok()) << GlContext::get().error();
    std::string error;
    ASSERT_TRUE(renderer.init(error)) << error;
    renderer.setViewport(kWidth, kHeight);
  }
  void TearDown() override { renderer.shutdown(); }

  // Scene 3's one car drawn from `models` (its line-up models), 120 frames in, with the map and
  // the HUD (whose clock ticks) out of the picture and the main camera, in `cam`, left where a
  // test puts it.
  void watchModelledCar(test::LoadedScene& scene, const std::vector<CarModel>& models,
                        SceneObject& cam) {
    renderer.setVehicles(&scene.vehicles);
    renderer.setCarModels(&models);
    ASSERT_EQ(scene.vehicles.cars().size(), 1u);
    Runtime& rt = scene.runtime;
    frame(rt, 120);
    rt.graph().find("MiniMapCamera").setActive(false);
    rt.graph().find("Hud").setActive(false);
    cam = rt.graph().find("MainCamera");
    ASSERT_NE(cam.script("CameraMove"), nullptr);
    cam.script("CameraMove")->setEnabled(false);
  }

  // Whether the pixel at (x, y) tells `a` from `b`.
  static bool differs(const Image& a, const Image& b, int x, int y) {
    const Pixel p = a.at(x, y), q = b.at(x, y);
    return std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)}) > 6;
  }

  // Runs `frames` frames of `runtime` with the renderer as its render stage; the last one read.
  Image frame(Runtime& runtime, int frames = 1) {
    runtime.setRenderStage(&renderer);
    for (int i = 0; i < frames; ++i) runtime.frame(kDt);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    Image img;
    EXPECT_TRUE(renderer.readPixels(img.rgba, img.width, img.height));
    return img;
  }

  // A screen rectangle from its reference-pixel layout on the 800 × 480 screen.
  static UIRect& rectOn(Runtime& rt, SceneObject o, Vec2 size, Vec2 anchor = {0.5f, 0.5f}) {
    auto& r = rt.graph().addComponent<UIRect>(o);
    r.anchor = anchor;
    r.pivot = anchor;
    r.size = size;
    return r;
  }

  Renderer renderer{DRIFT_TEST_ASSETS};
  PersistentStore store;
};

// ---------------------------------------------------------------------------------------------
// Labels

struct LabelRow {
  const char* name;
  TextLabel::Align align;
  const char* text;
  int lines;
};

void PrintTo(const LabelRow& r, std::ostream* os) { *os << r.name; }

class LabelText : public RenderScreen, public ::testing::WithParamInterface<LabelRow> {};

TEST_P(LabelText, ShowsInItsColourInsideItsRectOnlyAlignedAndInLines) {
  const LabelRow& row = GetParam();
  Runtime rt(store);
  test::SceneBuilder b(rt);
  SceneObject o = b.object("Label");
  const UIRect& rect = rectOn(rt, o, {600, 300});
  TextLabel& label = b.label(o, row.text);
  label.align = row.align;
  label.fontSize = 60;
  label.r = 1, label.g = 0, label.b = 1;
  b.commit(1);

  const Image img = frame(rt);
  const Rect r = rect.screenRect(kWidth, kHeight);
  const Count c = count(img, r, magenta);
  EXPECT_GT(c.in, static_cast<int>(r.width * r.height * 0.01f));
  EXPECT_EQ(c.out, 0);
  EXPECT_EQ(c.bands, row.lines);
  const float left = static_cast<float>(c.minX) - r.x;
  const float right = r.x + r.width - static_cast<float>(c.maxX + 1);
  EXPECT_LT(static_cast<float>(c.maxX - c.minX), r.width * 0.8f);  // room to show the alignment
  switch (row.align) {
    case TextLabel::Align::Left:
      EXPECT_LT(left, r.width * 0.05f);
      break;
    case TextLabel::Align::Right:
      EXPECT_LT(right, r.width * 0.05f);
      break;
    case TextLabel::Align::Center:
      EXPECT_NEAR(left, right, r.width * 0.05f);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Alignments, LabelText,
                         ::testing::Values(LabelRow{"left", TextLabel::Align::Left, "DRIFT", 1},
                                           LabelRow{"centre", TextLabel::Align::Center, "DRIFT", 1},
                                           LabelRow{"right", TextLabel::Align::Right, "DRIFT", 1},
                                           LabelRow{"two_lines", TextLabel::Align::Center,
                                                    "LAP\nTIME", 2}),
                         RowName());

struct ShownRow {
  const char* name;
  bool parentActive, selfActive, hasRect, shows;
};

void PrintTo(const ShownRow& r, std::ostream* os) { *os << r.name; }

class LabelShown : public RenderScreen, public ::testing::WithParamInterface<ShownRow> {};

TEST_P(LabelShown, OnlyWhenActiveInItsHierarchyAndGivenARect) {
  const ShownRow& row = GetParam();
  Runtime rt(store);
  test::SceneBuilder b(rt);
  SceneObject panel = b.object("Panel", "Untagged", row.parentActive);
  SceneObject o = b.object("Label", "Untagged", row.selfActive, panel);
  if (row.hasRect) rectOn(rt, o, {600, 300});
  TextLabel& label = b.label(o, "SCORE 120");
  label.fontSize = 60;
  label.r = 1, label.g = 0, label.b = 1;
  b.commit(1);

  const Image img = frame(rt);
  if (row.shows)
    EXPECT_GT(countAll(img, magenta), 0);
  else
    EXPECT_EQ(countAll(img, magenta), 0);
}

INSTANTIATE_TEST_SUITE_P(Visibility, LabelShown,
                         ::testing::Values(ShownRow{"shown", true, true, true, true},
                                           ShownRow{"parent_hidden", false, true, true, false},
                                           ShownRow{"own_flag_off", true, false, true, false},
                                           ShownRow{"no_rect", true, true, false, false}),
                         RowName());

// ---------------------------------------------------------------------------------------------
// Images

struct OrderRow {
  const char* name;
  bool bigFirst;
  Test centre;  // what the shared middle shows: the one later in scene order
};

void PrintTo(const OrderRow& r, std::ostream* os) { *os << r.name; }

class ImageOrder : public RenderScreen, public ::testing::WithParamInterface<OrderRow> {};

TEST_P(ImageOrder, PanelsFillTheirRectsAndLaterOnesCoverEarlierOnes) {
  const OrderRow& row = GetParam();
  Runtime rt(store);
  test::SceneBuilder b(rt);
  auto panel = [&](const char* name, Vec2 size, Color color) -> const UIRect& {
    SceneObject o = b.object(name);
    const UIRect& r = rectOn(rt, o, size);
    rt.graph().addComponent<UIImage>(o).color = color;
    return r;
  };
  const Color greenColor{0, 1, 0, 1}, blueColor{0, 0, 1, 1};
  const UIRect* big = nullptr;
  const UIRect* small = nullptr;
  if (row.bigFirst) {
    big = &panel("Big", {600, 300}, greenColor);
    small = &panel("Small", {150, 90}, blueColor);
  } else {
    small = &panel("Small", {150, 90}, blueColor);
    big = &panel("Big", {600, 300}, greenColor);
  }
  b.commit(1);

  const Image img = frame(rt);
  const Rect outer = big->screenRect(kWidth, kHeight);
  const Rect middle = small->screenRect(kWidth, kHeight);
  const Count g = count(img, outer, green);
  EXPECT_EQ(g.out, 0);
  const Count c = count(img, middle, row.centre);
  EXPECT_EQ(c.in, static_cast<int>(std::lround(middle.width)) *
                      static_cast<int>(std::lround(middle.height)));
  // The big panel fills all of its rectangle that the small one does not cover, or all of it.
  const int area =
      static_cast<int>(std::lround(outer.width)) * static_cast<int>(std::lround(outer.height));
  EXPECT_EQ(g.in, row.bigFirst ? area - c.in : area);
}

INSTANTIATE_TEST_SUITE_P(SceneOrder, ImageOrder,
                         ::testing::Values(OrderRow{"small_after_big", true, blue},
                                           OrderRow{"big_after_small", false, green}),
                         RowName());

// ---------------------------------------------------------------------------------------------
// The minimap: a camera renders into a texture that GUIManager draws in the GUI pass.

// A bright box far behind the main camera, with a map camera straight above it drawing into
// the picture the overlay shows; the box.
SceneObject boxUnderAMap(Runtime& rt, bool overlayActive) {
  MaterialLibrary& lib = rt.materials();
  Texture& paint = lib.texture("MarkerPaint");
  paint.color = {1, 0, 1, 1};
  lib.material("Marker").setMainTexture(&paint);
  Texture& picture = lib.texture("MiniTex");
  picture.renderTarget = true;
  picture.width = picture.height = 128;
  Material& through = lib.material("MiniMat");
  through.setMainTexture(&picture);

  test::SceneBuilder b(rt);
  SceneObject marker = b.object("Marker");
  marker.setPosition({300, 0, 300});
  auto& box = rt.graph().addComponent<ColliderShape>(marker);
  box.size = {20, 2, 20};
  SceneObject mini = b.object("MiniMapCamera");
  mini.setPosition({300, 60, 300});
  mini.setEulerAngles({90, 0, 0});
  auto& miniCam = rt.graph().addComponent<Camera>(mini);
  miniCam.orthographic = true;
  miniCam.orthographicSize = 15;
  miniCam.renderTarget = &picture;
  SceneObject main = b.object("MainCamera");
  main.setPosition({0, 3, 0});
  main.setEulerAngles({0, 225, 0});
  rt.graph().addComponent<Camera>(main);
  SceneObject overlay = b.object("Overlay", "Untagged", overlayActive);
  auto& gui = b.script<GUIManager>(overlay);
  gui.MiniMapTexture = &picture;
  gui.MiniMapMaterial = &through;
  b.commit(3);
  return marker;
}

class Minimap : public RenderScreen, public ::testing::WithParamInterface<bool> {};

TEST_P(Minimap, ItsCameraPictureShowsInTheOverlayRectOnly) {
  const bool overlayActive = GetParam();
  Runtime rt(store);
  boxUnderAMap(rt, overlayActive);

  // One frame: the picture drawn this frame is already in the texture when the GUI pass draws.
  const Image img = frame(rt);
  EXPECT_EQ(renderer.stats().renderTargets, 1);
  const Rect r{24, 24, 144, 134.4f};  // GUIManager's rectangle on 800 × 480
  const Count c = count(img, r, magenta);
  EXPECT_EQ(c.out, 0);
  if (overlayActive) {
    // The box covers (20 / 30)² of the camera's square view.
    EXPECT_GT(static_cast<float>(c.in), r.width * r.height * (20.0f * 20 / (30 * 30)) * 0.7f);
  } else {
    EXPECT_EQ(c.in, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Overlay, Minimap, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? "overlay_shown" : "overlay_hidden";
                         });

// A camera's picture is drawn again every other frame, but no more often than every other game
// frame however many frames are shown between them.
TEST_F(RenderScreen, ACameraPictureIsRedrawnEveryOtherGameFrame) {
  Runtime rt(store);
  SceneObject marker = boxUnderAMap(rt, true);
  const Rect r{24, 24, 144, 134.4f};
  frame(rt);
  marker.setActive(false);
  auto shown = [&] {  // a frame without a game frame before it: whether the box still shows
    renderer.draw(rt, 1);
    Image img;
    EXPECT_TRUE(renderer.readPixels(img.rgba, img.width, img.height));
    return count(img, r, magenta).in > 0;
  };
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(shown()) << i;
  frame(rt);  // one game frame: the picture waits for the next
  EXPECT_TRUE(shown());
  frame(rt);  // drawn after this frame's screen, so shown from the next
  EXPECT_FALSE(shown());
}

// A map over a track draws the track from a picture made once: it must lie where the track
// lies, turned with the camera, and what moves must still show over it and go when it hides.
TEST_F(RenderScreen, AMapFromAboveShowsTheTrackAsTheScreenDoesAndWhatMovesOverIt) {
  PersistentStore otherStore;
  Runtime onScreen(store), onMap(otherStore);
  Texture* picture = nullptr;
  SceneObject markers[2];
  auto build = [&](Runtime& rt, bool toPicture, SceneObject& marker) {
    MaterialLibrary& lib = rt.materials();
    Texture& paint = lib.texture("MarkerPaint");
    paint.color = {1, 0, 1, 1};
    lib.material("Marker").setMainTexture(&paint);
    test::SceneBuilder b(rt);
    SceneObject road = b.object("Road");
    auto& track = rt.graph().addComponent<Track>(road);
    // Lopsided, so that a picture laid mirrored or unturned would miss it.
    track.controlPoints = {{0, 0, 0}, {80, 0, 0}, {100, 0, 60}, {40, 0, 90}, {-20, 0, 50}};
    marker = b.object("Marker");
    marker.setPosition({80, 0, 0});
    rt.graph().addComponent<ColliderShape>(marker).size = {10, 2, 10};
    SceneObject cam = b.object("MapCamera");
    cam.setPosition({40, 100, 40});
    cam.setEulerAngles({90, 30, 0});
    auto& c = rt.graph().addComponent<Camera>(cam);
    c.orthographic = true;
    c.orthographicSize = 70;
    if (toPicture) {
      Texture& t = lib.texture("MapPicture");
      t.renderTarget = true;
      t.width = kWidth;
      t.height = kHeight;
      c.renderTarget = &t;
      picture = &t;
      SceneObject shown = b.object("Shown");
      const float ref = UIRect::kReferenceHeight;
      rectOn(rt, shown, {kWidth * ref / kHeight, ref});  // the whole screen
      rt.graph().addComponent<UIImage>(shown).texture = &t;
    }
    b.commit(3);
  };
  build(onScreen, false, markers[0]);
  build(onMap, true, markers[1]);
  ASSERT_NE(picture, nullptr);

  auto grassy = [](Pixel p) { return p.g > p.r + 25 && p.g > p.b + 25; };
  auto compare = [&](const Image& screen, const Image& map) {
    int grass = 0, apart = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        grass += grassy(screen.at(x, y));
        apart += grassy(screen.at(x, y)) != grassy(map.at(x, y));
      }
    // Road, kerbs and walls cover a good share of the view; they meet the grass in the same
    // places on both but for a pixel along their edges.
    EXPECT_GT(grass, kWidth * kHeight / 2);
    EXPECT_LT(grass, kWidth * kHeight * 19 / 20);
    EXPECT_LT(apart, kWidth * kHeight / 50);
  };
  const Image screen = frame(onScreen, 2), map = frame(onMap, 2);
  compare(screen, map);
  const int onScreenMarker = countAll(screen, magenta), onMapMarker = countAll(map, magenta);
  EXPECT_GT(onScreenMarker, 1000);
  EXPECT_NEAR(onMapMarker, onScreenMarker, onScreenMarker / 10);

  markers[0].setActive(false);
  markers[1].setActive(false);
  const Image screenAfter = frame(onScreen, 2), mapAfter = frame(onMap, 2);
  compare(screenAfter, mapAfter);
  EXPECT_EQ(countAll(mapAfter, magenta), 0);
}

// A face longer than fog at its corners can stand for, next to the camera, takes both the fog
// per pixel and the shadow read: a variant of the lit program made when first drawn with. It
// must come with the view's uniforms, so the floor shows and the post's shadow falls on it.
TEST_F(RenderScreen, AHugeFaceNearTheCameraShowsWithTheShadowsOnIt) {
  PersistentStore otherStore;
  Runtime withPost(store), without(otherStore);
  auto build = [](Runtime& rt, bool post) {
    Texture& paint = rt.materials().texture("FloorPaint");
    paint.color = {0.2f, 0.3f, 1, 1};
    rt.materials().material("Floor").setMainTexture(&paint);
    test::SceneBuilder b(rt);
    SceneObject cam = b.object("MainCamera");
    cam.setPosition({0, 10, -30});
    cam.setEulerAngles({18, 0, 0});
    rt.graph().addComponent<Camera>(cam);
    SceneObject floor = b.object("Floor");
    floor.setPosition({0, -0.5f, 0});
    rt.graph().addComponent<ColliderShape>(floor).size = {400, 1, 400};
    if (post) {
      SceneObject p = b.object("Post");
      p.setPosition({0, 3, 0});
      rt.graph().addComponent<ColliderShape>(p).size = {2, 6, 2};
    }
    b.commit(3);
  };
  build(withPost, true);
  build(without, false);
  const Image a = frame(withPost), b = frame(without);
  // The floor is blue, lit or in shadow; the sky and the plaza under it are not.
  auto floorBlue = [](Pixel p) { return p.b > p.r + 60; };
  int floorShown = 0, shadowed = 0;
  for (int y = kHeight / 2; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Pixel p = a.at(x, y), q = b.at(x, y);
      floorShown += floorBlue(q);
      shadowed += floorBlue(p) && floorBlue(q) && p.b + 40 < q.b;
    }
  EXPECT_GT(floorShown, kWidth * kHeight / 2 * 9 / 10);
  EXPECT_GT(shadowed, 500);
}

// ---------------------------------------------------------------------------------------------
// Scene pieces follow their objects' active flags.

class Gate : public RenderScreen, public ::testing::WithParamInterface<bool> {};

TEST_P(Gate, ACheckpointMarkerShowsWhileActiveAndLeavesNoTraceWhenHidden) {
  const bool active = GetParam();
  // Two scenes side by side: the same camera, one of them with the marker.
  PersistentStore otherStore;
  Runtime empty(store), gated(otherStore);
  auto build = [&](Runtime& rt, bool withGate) {
    test::SceneBuilder b(rt);
    SceneObject cam = b.object("MainCamera");
    cam.setPosition({0, 3, -20});
    rt.graph().addComponent<Camera>(cam);
    if (withGate) {
      SceneObject gate = b.object("Point1", "points", active);
      auto& volume = rt.graph().addComponent<ColliderShape>(gate);
      volume.size = {18, 4, 1};
      volume.center = {0, 2, 0};
      volume.isTrigger = true;
    }
    b.commit(3);
  };
  build(empty, false);
  build(gated, true);
  const Image without = frame(empty), with = frame(gated);
  int differing = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Pixel a = without.at(x, y), g = with.at(x, y);
      if (a.r != g.r || a.g != g.g || a.b != g.b) ++differing;
    }
  if (active)
    EXPECT_GT(differing, kWidth * kHeight / 50);  // posts and banner across the view
  else
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Active, Gate, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? "shown" : "hidden";
                         });

// ---------------------------------------------------------------------------------------------
// The sky

// Its gradient is worked out at a grid's corners; the sun's glow per pixel, where it is in view.
TEST_F(RenderScreen, TheSkyGlowsRoundTheSunOnlyWhereTheSunIs) {
  auto shoot = [&](Vec3 forward) {
    PersistentStore own;
    Runtime rt(own);
    test::SceneBuilder b(rt);
    SceneObject cam = b.object("MainCamera");
    cam.setRotation(Quat::lookRotation(forward));
    rt.graph().addComponent<Camera>(cam);
    b.commit(3);
    return frame(rt);
  };
  auto white = [](Pixel p) { return p.r > 235 && p.g > 230 && p.b > 215; };
  const Image atSun = shoot(gfx::kSunDir);
  const Pixel middle = atSun.at(kWidth / 2, kHeight / 2), corner = atSun.at(2, 2);
  EXPECT_TRUE(white(middle)) << int{middle.r} << " " << int{middle.g} << " " << int{middle.b};
  EXPECT_FALSE(white(corner));
  const int glow = countAll(atSun, white);
  EXPECT_GT(glow, 20);
  EXPECT_LT(glow, kWidth * kHeight / 10);
  // Away from the sun, half way up the sky: a gradient, lighter toward the horizon below.
  const Image away = shoot(normalized(Vec3{-gfx::kSunDir.x, 0.5f, -gfx::kSunDir.z}));
  EXPECT_EQ(countAll(away, white), 0);
  const Pixel top = away.at(kWidth / 2, 2), low = away.at(kWidth / 2, kHeight - 3);
  EXPECT_GT(low.r + low.g, top.r + top.g);
}

// ---------------------------------------------------------------------------------------------
// Cars take their colours from the library's materials, read every frame.

struct PaintRow {
  const char* name;
  const char* prefix;  // of the material: "Body" or "Rim", then the car's index
  Color color;
  Test test;
};

void PrintTo(const PaintRow& r, std::ostream* os) { *os << r.name; }

class CarPaint : public RenderScreen, public ::testing::WithParamInterface<PaintRow> {};

TEST_P(CarPaint, ARepaintedMaterialShowsOnTheCarUntilTheCarHides) {
  const PaintRow& row = GetParam();
  test::LoadedScene scene(3);
  Runtime& rt = scene.runtime;
  renderer.setVehicles(&scene.vehicles);
  ASSERT_EQ(scene.vehicles.cars().size(), 1u);
  const Car& car = *scene.vehicles.cars()[0];
  const std::string name = row.prefix + std::to_string(car.resolvedIndex());
  Material* material = rt.materials().findMaterial(name);
  ASSERT_NE(material, nullptr) << name;

  // Look at the car from its side, where both the body and the rims show.
  frame(rt, 30);
  SceneObject cam = rt.graph().find("MainCamera");
  ASSERT_NE(cam.script("CameraMove"), nullptr);
  cam.script("CameraMove")->setEnabled(false);
  const Vec3 at = car.object().position();
  cam.setPosition(at + car.object().rotation() * Vec3{6, 0.5f, 0});
  cam.lookAt(at);
  const Image before = frame(rt);
  EXPECT_EQ(renderer.stats().cars, 1);
  EXPECT_EQ(countAll(before, row.test), 0);

  Texture& paint = rt.materials().texture("TestPaint");
  paint.color = row.color;
  material->setMainTexture(&paint);
  const Image painted = frame(rt);
  EXPECT_GT(countAll(painted, row.test), 40);

  SceneObject body = car.object();
  body.setActive(false);
  const Image hidden = frame(rt);
  EXPECT_EQ(countAll(hidden, row.test), 0);
}

INSTANTIATE_TEST_SUITE_P(Materials, CarPaint,
                         ::testing::Values(PaintRow{"body", "Body", {1, 0, 1, 1}, magenta},
                                           PaintRow{"rims", "Rim", {0, 1, 1, 1}, cyan}),
                         RowName());

// A car drawn from its line-up model: its Body material paints the body alone, its Rim
// material other pixels than those, and neither touches the glass, tyres or the world round it.
TEST_F(RenderScreen, RepaintingAModelledCarChangesItsBodyAndNothingElse) {
  test::LoadedScene scene(3);
  Runtime& rt = scene.runtime;
  std::vector<CarModel> models;
  std::string error;
  ASSERT_TRUE(loadCarModels(DRIFT_TEST_ASSETS, scene.cars, models, error)) << error;
  SceneObject cam;
  watchModelledCar(scene, models, cam);
  if (HasFatalFailure()) return;
  const Car& car = *scene.vehicles.cars()[0];
  const std::string index = std::to_string(car.resolvedIndex());
  Material* body = rt.materials().findMaterial("Body" + index);
  Material* rim = rt.materials().findMaterial("Rim" + index);
  ASSERT_TRUE(body && rim);

  // From ahead and to the side, where paint, glass, lights and wheels show.
  const Vec3 at = car.object().position();
  cam.setPosition(at + car.object().rotation() * Vec3{4, 1.2f, 3.5f});
  cam.lookAt(at);
  frame(rt);
  // The world held still from here: the frames are drawn without a step between them.
  auto still = [&] {
    renderer.run(rt);
    Image img;
    EXPECT_TRUE(renderer.readPixels(img.rgba, img.width, img.height));
    return img;
  };
  Texture& paint = rt.materials().texture("TestPaint");
  auto paintedWith = [&](Material* m, Color c) {
    const Texture* was = m->mainTexture();
    paint.color = c;
    m->setMainTexture(&paint);
    const Image img = still();
    m->setMainTexture(const_cast<Texture*>(was));
    return img;
  };
  const Image before = still();
  const Image bodyA = paintedWith(body, {1, 0, 1, 1}), bodyB = paintedWith(body, {0, 1, 0, 1});
  const Image rimA = paintedWith(rim, {1, 0, 1, 1}), rimB = paintedWith(rim, {0, 1, 0, 1});
  const Image after = still();
  int bodyPixels = 0, rimPixels = 0, both = 0, elsewhere = 0, dark = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool isBody = differs(bodyA, bodyB, x, y), isRim = differs(rimA, rimB, x, y);
      bodyPixels += isBody;
      rimPixels += isRim;
      both += isBody && isRim;
      // Away from what paint reaches, every picture is the one from before the paint.
      if (!isBody && !isRim)
        elsewhere += differs(before, bodyA, x, y) || differs(before, rimA, x, y) ||
                     differs(before, after, x, y);
      // The glass and tyres are near black; paint under them would show.
      const Pixel p = bodyA.at(x, y);
      dark += isBody && std::max({p.r, p.g, p.b}) < 24;
    }
  EXPECT_GT(bodyPixels, kWidth * kHeight / 50);
  EXPECT_GT(rimPixels, 200);
  EXPECT_EQ(both, 0);
  EXPECT_EQ(elsewhere, 0);
  EXPECT_EQ(dark, 0);
}

// A car seen close up is drawn from its full model, one far off from its far model: here a far
// body lifted well out of the view, so the paint shows on it from near and nowhere from afar.
TEST_F(RenderScreen, ACarFarOffIsDrawnFromItsFarModelAndCloseUpInFull) {
  test::LoadedScene scene(3);
  Runtime& rt = scene.runtime;
  std::vector<CarModel> models;
  std::string error;
  ASSERT_TRUE(loadCarModels(DRIFT_TEST_ASSETS, scene.cars, models, error)) << error;
  for (CarModel& m : models) {
    m.bodyFar = m.body;
    for (Vec3& p : m.bodyFar.positions) p.y += 100;
  }
  SceneObject cam;
  watchModelledCar(scene, models, cam);
  if (HasFatalFailure()) return;
  const Car& car = *scene.vehicles.cars()[0];
  Material* body = rt.materials().findMaterial("Body" + std::to_string(car.resolvedIndex()));
  ASSERT_NE(body, nullptr);
  Texture& paint = rt.materials().texture("TestPaint");
  body->setMainTexture(&paint);
  // The body's pixels seen from `offset`: those that change with its paint.
  auto bodyPixels = [&](Vec3 offset) {
    const Vec3 at = car.object().position();
    cam.setPosition(at + car.object().rotation() * offset);
    cam.lookAt(at);
    Image shot[2];
    for (int i = 0; i < 2; ++i) {
      paint.color = i ? Color{0, 1, 0, 1} : Color{1, 0, 1, 1};
      renderer.run(rt);
      EXPECT_TRUE(renderer.readPixels(shot[i].rgba, shot[i].width, shot[i].height));
    }
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) n += differs(shot[0], shot[1], x, y);
    return n;
  };
  EXPECT_GT(bodyPixels({2.5f, 1.2f, 2.0f}), kWidth * kHeight / 20);
  EXPECT_EQ(bodyPixels({12, 4, 10}), 0);
}

// ---------------------------------------------------------------------------------------------
// Ads

TEST_F(RenderScreen, BannerShowsInItsStripAndAFullScreenAdCoversTheScreenWithACloseBox) {
  Runtime rt(store);
  LocalAdService ads;
  rt.setServiceStage(&ads);
  renderer.setAds(&ads);
  test::SceneBuilder b(rt);
  b.object("Empty");
  b.commit(0);
  ads.initialize("test-app");
  ads.createBanner("test-banner", AdSize::standardBanner(), AdPosition::Top)
      ->load(AdFetchRequest::build());
  InterstitialPlacement* full = ads.createInterstitial("test-interstitial");
  full->load(AdFetchRequest::build());

  const auto shade = static_cast<int>(std::lround(Renderer::kBannerShade * 255));
  auto bannerGrey = [shade](Pixel p) {
    return std::abs(p.r - shade) <= 2 && std::abs(p.g - shade) <= 2 && std::abs(p.b - shade) <= 2;
  };
  const Image banner = frame(rt, 30);
  const std::optional<AdRect> strip = ads.bannerRect(kWidth, kHeight);
  ASSERT_TRUE(strip.has_value());
  int grey = 0;
  for (int y = strip->y; y < strip->y + strip->h; ++y)
    for (int x = strip->x; x < strip->x + strip->w; ++x) grey += bannerGrey(banner.at(x, y));
  EXPECT_GT(grey, strip->w * strip->h / 2);
  EXPECT_FALSE(ads.closeRect(kWidth, kHeight).has_value());

  full->show();
  const Image covered = frame(rt);
  const std::optional<Rect> close = ads.closeRect(kWidth, kHeight);
  ASSERT_TRUE(close.has_value());
  EXPECT_GE(close->x, 0);
  EXPECT_GE(close->y, 0);
  EXPECT_LE(close->x + close->width, kWidth);
  EXPECT_LE(close->y + close->height, kHeight);
  auto adBlue = [](Pixel p) {
    const float* c = Renderer::kFullScreenBlue;
    return std::abs(p.r - std::lround(c[0] * 255)) <= 2 &&
           std::abs(p.g - std::lround(c[1] * 255)) <= 2 &&
           std::abs(p.b - std::lround(c[2] * 255)) <= 2;
  };
  const int corners[4][2] = {{0, 0}, {kWidth - 1, kHeight - 1}, {0, kHeight - 1}, {kWidth / 2, 0}};
  for (const auto& k : corners) EXPECT_TRUE(adBlue(covered.at(k[0], k[1]))) << k[0] << "," << k[1];
  EXPECT_FALSE(adBlue(
      covered.at(static_cast<int>(close->x + close->width / 2), static_cast<int>(close->y + 2))));

  ASSERT_TRUE(ads.closeShown());
  const Image closed = frame(rt);
  EXPECT_FALSE(ads.closeRect(kWidth, kHeight).has_value());
  EXPECT_FALSE(adBlue(closed.at(kWidth - 1, kHeight - 1)));
}

// ---------------------------------------------------------------------------------------------
// The frame-time overlay

TEST_F(RenderScreen, FrameTimeOverlayShowsInTheTopRightCornerOnlyWhileOn) {
  Runtime rt(store);
  test::SceneBuilder b(rt);
  b.object("Empty");
  b.commit(1);
  const Image off = frame(rt);
  renderer.toggleFrameTimeOverlay();
  ASSERT_TRUE(renderer.frameTimeOverlay());
  const Image on = frame(rt);
  renderer.toggleFrameTimeOverlay();
  const Image offAgain = frame(rt);

  int corner = 0, elsewhere = 0, changedBack = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Pixel a = off.at(x, y), b = on.at(x, y), c = offAgain.at(x, y);
      if (a.r != b.r || a.g != b.g || a.b != b.b)
        ++(x >= kWidth / 2 && y < kHeight / 4 ? corner : elsewhere);
      if (a.r != c.r || a.g != c.g || a.b != c.b) ++changedBack;
    }
  EXPECT_GT(corner, 0);
  EXPECT_EQ(elsewhere, 0);
  EXPECT_EQ(changedBack, 0);
}

// ---------------------------------------------------------------------------------------------
// The context and the frame

struct AnisotropyRow {
  const char* glRenderer;
  bool allowed;
};

TEST(RendererAnisotropy, NeverOnSoftwareRenderers) {
  const AnisotropyRow rows[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", false},
      {"SwiftShader Device (Subzero)", false},
      {"A hardware GPU", true},
  };
  for (const AnisotropyRow& r : rows)
    EXPECT_EQ(Renderer::anisotropyAllowed(r.glRenderer), r.allowed) << r.glRenderer;
}

TEST_F(RenderScreen, AnisotropyIsOffOnThisSoftwareRenderer) {
  ASSERT_FALSE(renderer.glRenderer().empty());
  if (!Renderer::anisotropyAllowed(renderer.glRenderer()))
    EXPECT_FALSE(renderer.anisotropic()) << renderer.glRenderer();
  else
    EXPECT_EQ(renderer.anisotropic(),
              epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") != 0);
}

// Skid marks are drawn only from the blocks of their ring that a view may see, and where a
// mark is at least half a pixel wide. One straight mark along +x, long enough to wrap the ring
// by ten segments: slots 0..9 hold the newest segments (near x = 3075 m), slot 40 still holds
// the 41st laid (near x = 20 m) in the same block.
struct SkidViewRow {
  const char* name;
  Vec3 eye, euler;
  float orthoSize;  // 0: a perspective view
  int slot;         // a slot the runs must hold; -1: no runs at all
};

void PrintTo(const SkidViewRow& r, std::ostream* os) { *os << r.name; }

class SkidCulling : public ::testing::TestWithParam<SkidViewRow> {};

TEST_P(SkidCulling, DrawsTheBlocksInViewAndNearEnough) {
  ASSERT_TRUE(GlContext::get().ok()) << GlContext::get().error();
  const SkidViewRow& row = GetParam();
  gfx::TireEffects effects;
  std::string error;
  ASSERT_TRUE(effects.init(error)) << error;
  gfx::TireEffects::Sample s;
  s.contact = true;
  s.combinedSlip = 2;
  s.slidingSpeed = 5;
  const int laid = gfx::TireEffects::kSegments + 10;
  for (int i = 0; i <= laid; ++i) {
    s.point = {0.5f * static_cast<float>(i), 0, 0};
    effects.wheel(0, s, kDt);
  }
  ASSERT_EQ(effects.segmentCount(), gfx::TireEffects::kSegments);

  Camera camera;
  camera.orthographic = row.orthoSize > 0;
  camera.orthographicSize = row.orthoSize;
  const gfx::View v = gfx::makeView(row.eye, Quat::euler(row.euler), &camera, kWidth, kHeight);
  gfx::TireEffects::Runs runs;
  const int n = effects.skidRuns(v, runs);
  int drawn = 0;
  bool holds = false;
  for (int i = 0; i < n; ++i) {
    const gfx::TireEffects::Run& r = runs[static_cast<std::size_t>(i)];
    drawn += r.count;
    holds = holds || (row.slot >= r.first && row.slot < r.first + r.count);
  }
  if (row.slot < 0) {
    EXPECT_EQ(n, 0);
  } else {
    EXPECT_TRUE(holds);
    EXPECT_LT(drawn, gfx::TireEffects::kSegments / 4);  // most of the mark is out of sight
  }
  effects.release();
}

INSTANTIATE_TEST_SUITE_P(
    Views, SkidCulling,
    ::testing::Values(
        SkidViewRow{"old_marks_in_a_block_half_overwritten", {20, 2, -10}, {0, 0, 0}, 0, 40},
        SkidViewRow{"newest_marks", {3075, 2, -10}, {0, 0, 0}, 0, 5},
        SkidViewRow{"behind_the_camera", {20, 2, -10}, {0, 180, 0}, 0, -1},
        SkidViewRow{"a_kilometre_away", {1500, 2, -1000}, {0, 0, 0}, 0, -1},
        SkidViewRow{"a_map_of_two_metre_pixels", {20, 100, 0}, {90, 0, 0}, 480, -1},
        SkidViewRow{"a_close_map", {20, 100, 0}, {90, 0, 0}, 24, 40}),
    RowName{});

TEST_F(RenderScreen, ATrackWithItsCarSkidsMinimapAndOverlayAllocatesNothingAfterWarmUp) {
  test::LoadedScene scene(3, true);
  Runtime& rt = scene.runtime;
  renderer.setVehicles(&scene.vehicles);
  renderer.toggleFrameTimeOverlay();
  rt.setRenderStage(&renderer);
  int maxSkids = 0;
  for (int f = 0; f < 600 && maxSkids == 0; ++f) {
    rt.frame(kDt);
    maxSkids = renderer.stats().skidSegments;
  }
  EXPECT_GT(maxSkids, 0);
  for (int f = 0; f < 20; ++f) rt.frame(kDt);
  const long long before = test::allocationCount();
  for (int f = 0; f < 100; ++f) rt.frame(kDt);
  EXPECT_EQ(test::allocationCount() - before, 0);
  const Renderer::Stats s = renderer.stats();
  EXPECT_EQ(s.cars, 1);
  EXPECT_EQ(s.renderTargets, 1);
  EXPECT_GT(s.uiQuads, 0);
  // The GPU has the scene's mesh: the game keeps none of it, not even the vectors' room.
  EXPECT_EQ(s.meshBytesKept, 0u);
  std::string error;
  const test::TempDir dir;
  EXPECT_TRUE(renderer.screenshot(dir.file("track.png"), error)) << error;
}

// Image textures are mipmapped on the CPU: every level down to 1 × 1 is there, the first is the
// file and each next one its 2 × 2 average.
TEST_F(RenderScreen, ImageTexturesCarryTheirWholeMipChain) {
  gfx::TextureCache cache;
  std::string error;
  ASSERT_TRUE(cache.init(DRIFT_TEST_ASSETS, false, error)) << error;
  Texture texture("Stripes");
  texture.file = "textures/paint/body1.png";
  const GLuint id = cache.sample(&texture);
  ASSERT_NE(id, cache.white());

  int w = 0, h = 0, channels = 0;
  stbi_uc* png = stbi_load((std::string(DRIFT_TEST_ASSETS) + "/" + texture.file).c_str(), &w, &h,
                           &channels, 4);
  ASSERT_NE(png, nullptr);
  std::vector<std::uint8_t> previous(png, png + static_cast<std::size_t>(w * h * 4));
  stbi_image_free(png);
  ASSERT_GT(w, 8);

  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  int levels = 0;
  for (int level = 0, lw = w, lh = h;; ++level) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id, level);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE))
        << "level " << level;
    std::vector<std::uint8_t> read(static_cast<std::size_t>(lw * lh * 4));
    glReadPixels(0, 0, lw, lh, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    int worst = 0;
    for (int y = 0; y < lh; ++y)
      for (int x = 0; x < lw; ++x)
        for (int c = 0; c < 4; ++c) {
          int want = previous[static_cast<std::size_t>((y * lw + x) * 4 + c)];
          if (level > 0) {
            const int pw = lw * 2;
            auto at = [&](int px, int py) {
              return previous[static_cast<std::size_t>((py * pw + px) * 4 + c)];
            };
            want = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                    at(2 * x + 1, 2 * y + 1) + 2) /
                   4;
          }
          worst = std::max(worst,
                           std::abs(read[static_cast<std::size_t>((y * lw + x) * 4 + c)] - want));
        }
    EXPECT_LE(worst, 1) << "level " << level;
    previous = read;
    ++levels;
    if (lw == 1 && lh == 1) break;
    lw = std::max(lw / 2, 1);
    lh = std::max(lh / 2, 1);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  cache.release();
  EXPECT_EQ(levels, 7);  // 64 × 64 down to 1 × 1
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderScreen, ScreenshotWritesThePngOfTheLastFrame) {
  Runtime rt(store);
  test::SceneBuilder b(rt);
  SceneObject o = b.object("Label");
  rectOn(rt, o, {600, 200});
  TextLabel& label = b.label(o, "PHOTO");
  label.r = 1, label.g = 0, label.b = 1;
  label.fontSize = 80;
  b.commit(1);
  const Image img = frame(rt);

  const test::TempDir dir;
  const std::string path = dir.file("screenshot.png");
  std::string error;
  ASSERT_TRUE(renderer.screenshot(path, error)) << error;
  int w = 0, h = 0, channels = 0;
  stbi_uc* png = stbi_load(path.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(png, nullptr) << path;
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  const std::vector<std::uint8_t> read(png, png + static_cast<std::size_t>(w * h * 4));
  stbi_image_free(png);
  EXPECT_TRUE(read == img.rgba);
  EXPECT_GT(countAll(img, magenta), 0);
}

// A texture only the UI draws is read when first drawn, not with the scene; one that cannot be
// read is reported once and draws as its plain colour.
TEST_F(RenderScreen, ATextureIsReadWhenFirstDrawnAndAMissingFileIsReportedOnce) {
  Runtime rt(store);
  rt.diagnostics().setEcho(false);
  Texture& swatch = rt.materials().texture("Swatch");
  swatch.file = "textures/paint/body1.png";
  Texture& gone = rt.materials().texture("Gone");
  gone.file = "textures/paint/no-such-paint.png";
  test::SceneBuilder b(rt);
  SceneObject shown = b.object("Shown");
  rectOn(rt, shown, {300, 300}, {0, 0.5f});
  auto& image = rt.graph().addComponent<UIImage>(shown);
  image.color = {1, 1, 1, 1};
  SceneObject missing = b.object("Missing");
  rectOn(rt, missing, {300, 300}, {1, 0.5f});
  auto& broken = rt.graph().addComponent<UIImage>(missing);
  broken.color = {0, 0, 1, 1};
  broken.texture = &gone;
  b.commit(1);
  const Image plain = frame(rt, 3);
  EXPECT_EQ(
      rt.diagnostics().messages(),
      std::vector<std::string>{"texture file textures/paint/no-such-paint.png cannot be read"});
  EXPECT_GT(countAll(plain, blue), 1000);

  image.texture = &swatch;
  const Image painted = frame(rt, 3);
  EXPECT_EQ(rt.diagnostics().messages().size(), 1u);
  int changed = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < 250; ++x) {
      const Pixel p = plain.at(x, y), q = painted.at(x, y);
      changed += p.r != q.r || p.g != q.g || p.b != q.b;
    }
  EXPECT_GT(changed, 10000);
}

// Programs kept from one start load at the next and draw the very same frame; a damaged file is
// compiled again and written over.
TEST_F(RenderScreen, KeptShaderProgramsDrawTheSameFrameAndDamagedOnesAreRemade) {
  const test::TempDir dir;
  const std::filesystem::path folder = dir.file("programs");
  auto track = [&](Renderer& r) {
    test::LoadedScene scene(3, true);
    r.setVehicles(&scene.vehicles);
    r.setViewport(kWidth, kHeight);
    scene.runtime.setRenderStage(&r);
    for (int f = 0; f < 30; ++f) scene.runtime.frame(kDt);
    Image img;
    EXPECT_TRUE(r.readPixels(img.rgba, img.width, img.height));
    return img;
  };
  const Image compiled = track(renderer);
  renderer.shutdown();

  std::string error;
  int kept = 0;
  {
    Renderer first{DRIFT_TEST_ASSETS};
    first.setProgramCache(folder.string());
    ASSERT_TRUE(first.init(error)) << error;
    EXPECT_EQ(first.programsLoaded(), 0);
    kept = first.programsSaved();
    EXPECT_GT(kept, 0);
    first.shutdown();
  }
  {
    Renderer second{DRIFT_TEST_ASSETS};
    second.setProgramCache(folder.string());
    ASSERT_TRUE(second.init(error)) << error;
    EXPECT_EQ(second.programsLoaded(), kept);
    EXPECT_EQ(second.programsSaved(), 0);
    const Image loaded = track(second);
    EXPECT_TRUE(loaded.rgba == compiled.rgba);
    second.shutdown();
  }
  int damaged = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::FILE* f = std::fopen(entry.path().c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    // Both kinds: a broken header, and a sound header over a binary the driver refuses.
    std::fseek(f, damaged % 2 == 0 ? 0 : 40, SEEK_SET);
    std::fputs("not a program", f);
    std::fclose(f);
    ++damaged;
  }
  EXPECT_EQ(damaged, kept);
  {
    Renderer third{DRIFT_TEST_ASSETS};
    third.setProgramCache(folder.string());
    ASSERT_TRUE(third.init(error)) << error;
    EXPECT_EQ(third.programsLoaded(), 0);
    EXPECT_EQ(third.programsSaved(), kept);
    EXPECT_TRUE(track(third).rgba == compiled.rgba);
    third.shutdown();
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  ASSERT_TRUE(renderer.init(error)) << error;  // for TearDown
}

}  // namespace
}  // namespace drift
