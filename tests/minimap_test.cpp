/*
 * Runs the two scripts that keep a camera above a target, and the script that draws the minimap
 * picture, inside a real Runtime. The follower tests build a small scene, set the poses by hand,
 * step frames and compare the camera's place and yaw with the target's. One typed suite puts both
 * followers through the same cases, and a further test runs them side by side. The overlay tests
 * give the GUI a screen size, step a frame and read back the recorded draw calls. Each test owns
 * its store and runtime, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "camera/follow_character.h"
#include "camera/gui_manager.h"
#include "camera/mini_camera_script.h"
#include "core/gui.h"
#include "core/persistent_store.h"
#include "core/runtime.h"
#include "core/script_registry.h"
#include "support/scene_builder.h"

namespace drift {
namespace {

constexpr float kDt = 1.0f / 60;

void expectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The two followers name their target field differently. These overloads hide that, so the typed
// fixture below can build either with the same code.
void setTarget(miniCameraScript& s, SceneObject o) { s.MiniMapTarget = o; }
void setTarget(FollowCharacter& s, SceneObject o) { s.MainTarget = o; }

// Moves its object in its tick, so a follower's lateTick must see the new place.
class TickMover final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "TickMover";
  const char* typeName() const override { return kTypeName; }
  void tick() override {
    const Vec3 p = object().position();
    object().setPosition({p.x + 1, p.y + 0.5f, p.z - 2});
    object().setEulerAngles({0, object().eulerAngles().y + 10, 0});
  }
};

// The base class depends on the type parameter, so the typed tests must reach these members
// through this->; a bare name would not compile.
template <class Follower>
class MinimapCameraFollow : public ::testing::Test {
 protected:
  void build(bool withTarget = true, bool moverAfter = false) {
    test::SceneBuilder b(rt);
    mini = b.object("MiniMapCamera");
    s = &b.script<Follower>(mini);
    car = b.object("Car", "Player");
    // Added after the follower's script on purpose: a follower that moved in its own tick would
    // run before this one and read the car's old place.
    if (moverAfter) b.script<TickMover>(car);
    if (withTarget) setTarget(*s, car);
    b.commit(3);
    // Camera and car differ in each coordinate and angle, so a value taken from the wrong one
    // shows up in the comparisons.
    mini.setPosition({1, 50, 2});
    mini.setEulerAngles({60, 10, 5});
    car.setPosition({10, 3, -4});
    car.setEulerAngles({20, 135, 30});
  }

  PersistentStore store;
  Runtime rt{store};
  SceneObject mini, car;
  Follower* s = nullptr;
};

using Followers = ::testing::Types<miniCameraScript, FollowCharacter>;
TYPED_TEST_SUITE(MinimapCameraFollow, Followers);

TYPED_TEST(MinimapCameraFollow, HangsOverTheTargetWithItsYawOnly) {
  this->build();
  this->rt.frame(kDt);
  // X and z come from the car and the height stays the camera's own 50. The match is exact, since
  // the place is taken over in one frame, not eased toward.
  EXPECT_EQ(this->mini.position(), (Vec3{10, 50, -4}));
  // Only the 135 degrees of yaw come from the car; pitch 60 and roll 5 are what the camera started
  // with.
  expectNear(this->mini.eulerAngles(), {60, 135, 5});

  // Climbing, pitching and rolling the target tilts nothing and keeps the height.
  this->car.setPosition({-7, 20, 9});
  this->car.setEulerAngles({40, 200, 70});
  this->rt.frame(kDt);
  EXPECT_EQ(this->mini.position(), (Vec3{-7, 50, 9}));
  expectNear(this->mini.eulerAngles(), {60, 200, 5});
}

TYPED_TEST(MinimapCameraFollow, RunsAfterEveryScriptsTick) {
  this->build(true, true);  // the car's mover comes later in scene order
  this->rt.frame(kDt);
  // The mover takes the car from (10, 3, -4) to (11, 3.5, -6) within this frame. A follower one
  // frame late would still stand at x 10, z -4.
  EXPECT_EQ(this->mini.position(), (Vec3{11, 50, -6}));
  expectNear(this->mini.eulerAngles(), {60, this->car.eulerAngles().y, 5});
}

TYPED_TEST(MinimapCameraFollow, NoTargetLeavesItWhereItIs) {
  this->build(false);
  const Quat rotation = this->mini.rotation();
  this->rt.frame(kDt);
  EXPECT_EQ(this->mini.position(), (Vec3{1, 50, 2}));
  EXPECT_EQ(this->mini.rotation(), rotation);
}

// The scripts must be interchangeable, so after each frame position and rotation are compared
// exactly, not within a tolerance. Both start from one pose and follow one moving car.
TEST(MinimapCameraFollowers, BothEndEveryFrameAlike) {
  PersistentStore store;
  Runtime rt(store);
  test::SceneBuilder b(rt);
  SceneObject a = b.object("MiniMapCamera");
  SceneObject c = b.object("Follower");
  SceneObject car = b.object("Car");
  b.script<miniCameraScript>(a).MiniMapTarget = car;
  b.script<FollowCharacter>(c).MainTarget = car;
  b.script<TickMover>(car);
  b.commit(3);
  for (SceneObject o : {a, c}) {
    o.setPosition({1, 40, 2});
    o.setEulerAngles({75, 20, 3});
  }
  car.setEulerAngles({10, 30, 15});
  for (int f = 0; f < 20; ++f) {
    rt.frame(kDt);
    EXPECT_EQ(a.position(), c.position());
    EXPECT_EQ(a.rotation(), c.rotation());
  }
  // The car climbs half a unit a frame, 10 in all over the 20 frames, and none of it reaches the
  // cameras.
  EXPECT_EQ(a.position().y, 40.0f);
}

TEST(MinimapCameraSetup, RegisteredNames) {
  ScriptRegistry r;
  r.add<miniCameraScript>();
  r.add<FollowCharacter>();
  r.add<GUIManager>();
  const ScriptType* mini = r.find("miniCameraScript");
  const ScriptType* follow = r.find("FollowCharacter");
  const ScriptType* gui = r.find("GUIManager");
  ASSERT_TRUE(mini && follow && gui);
  // These are fatal checks because the next line dereferences the result: a renamed field then
  // ends the test instead of crashing it.
  ASSERT_NE(mini->field("MiniMapTarget"), nullptr);
  EXPECT_EQ(mini->field("MiniMapTarget")->kind, FieldKind::Object);
  ASSERT_NE(follow->field("MainTarget"), nullptr);
  EXPECT_EQ(follow->field("MainTarget")->kind, FieldKind::Object);
  ASSERT_NE(gui->field("MiniMapTexture"), nullptr);
  EXPECT_EQ(gui->field("MiniMapTexture")->kind, FieldKind::Texture);
  ASSERT_NE(gui->field("MiniMapMaterial"), nullptr);
  EXPECT_EQ(gui->field("MiniMapMaterial")->kind, FieldKind::Material);
}

class MinimapCameraOverlay : public ::testing::Test {
 protected:
  // The texture and material are made even when the script is not given them, so the flags leave
  // out only the script's own reference.
  void build(bool withTexture = true, bool withMaterial = true) {
    texture = &rt.materials().texture("MiniMapPicture");
    texture->renderTarget = true;
    material = &rt.materials().material("MiniMapLook");
    test::SceneBuilder b(rt);
    auto& s = b.script<GUIManager>(b.object("Overlay"));
    if (withTexture) s.MiniMapTexture = texture;
    if (withMaterial) s.MiniMapMaterial = material;
    b.commit(3);
  }
  void expectOneDraw(Rect expected) {
    // A fatal check here leaves only this helper, not the calling test. It keeps drawCall(0) from
    // being read when nothing was drawn.
    ASSERT_EQ(rt.gui().drawCallCount(), 1u);
    const Gui::DrawCall& d = rt.gui().drawCall(0);
    EXPECT_FLOAT_EQ(d.rect.x, expected.x);
    EXPECT_FLOAT_EQ(d.rect.y, expected.y);
    EXPECT_FLOAT_EQ(d.rect.width, expected.width);
    EXPECT_FLOAT_EQ(d.rect.height, expected.height);
    EXPECT_EQ(d.texture, texture);
    EXPECT_EQ(d.material, material);
  }

  PersistentStore store;
  Runtime rt{store};
  Texture* texture = nullptr;
  Material* material = nullptr;
};

struct ScreenRow {
  int width, height;
  Rect rect;
};
void PrintTo(const ScreenRow& r, std::ostream* os) { *os << r.width << "x" << r.height; }

// The parameter comes from WithParamInterface because the base is already a Test; deriving from
// TestWithParam as well would bring in a second Test base.
class MinimapCameraOverlaySize : public MinimapCameraOverlay,
                                 public ::testing::WithParamInterface<ScreenRow> {};

// The expected numbers are shares of the shorter side: 0.03 for x, 0.05 for y and 0.28 for both
// width and height. At 800 x 480 that gives 14.4, 24 and 134.4, and 480 x 800 gives the same.
TEST_P(MinimapCameraOverlaySize, DrawsOnceNearTheTopLeftCorner) {
  const ScreenRow& row = GetParam();
  build();
  rt.gui().setScreenSize(row.width, row.height);
  rt.frame(kDt);
  expectOneDraw(row.rect);
}

// Odd sizes keep their fractions: the size is a float before it is scaled.
INSTANTIATE_TEST_SUITE_P(Table, MinimapCameraOverlaySize,
                         ::testing::Values(ScreenRow{800, 480, {14.4f, 24, 134.4f, 134.4f}},
                                           ScreenRow{1280, 720, {21.6f, 36, 201.6f, 201.6f}},
                                           ScreenRow{480, 800, {14.4f, 24, 134.4f, 134.4f}},
                                           ScreenRow{333, 111, {3.33f, 5.55f, 31.08f, 31.08f}}));

TEST_F(MinimapCameraOverlay, OnlyTheRepaintEventDraws) {
  build();
  rt.gui().setScreenSize(800, 480);
  // Layout, these input events, then repaint: one picture all the same.
  rt.queueGuiEvent(GuiEventType::MouseDown);
  rt.queueGuiEvent(GuiEventType::MouseDrag);
  rt.queueGuiEvent(GuiEventType::KeyDown);
  rt.frame(kDt);
  expectOneDraw({14.4f, 24, 134.4f, 134.4f});

  // Called by hand for a non-repaint event, it draws nothing.
  rt.gui().beginFrame();
  rt.gui().setEvent(GuiEventType::Layout);
  // The overlay is the only script in this scene, so front() is the GUIManager.
  rt.scripts().front()->drawGui();
  EXPECT_EQ(rt.gui().drawCallCount(), 0u);
}

TEST_F(MinimapCameraOverlay, FollowsAScreenSizeChangeAtTheNextFrame) {
  build();
  rt.gui().setScreenSize(800, 480);
  rt.frame(kDt);
  expectOneDraw({14.4f, 24, 134.4f, 134.4f});
  // The shorter side goes from 480 to 720, so the picture grows by half: 134.4 becomes 201.6. A
  // size remembered from the first frame would fail here.
  rt.gui().setScreenSize(720, 1280);  // another phone, held upright
  rt.frame(kDt);
  expectOneDraw({21.6f, 36, 201.6f, 201.6f});
}

struct MissingRow {
  bool texture, material;
};
void PrintTo(const MissingRow& r, std::ostream* os) {
  *os << (r.texture ? "" : "no texture ") << (r.material ? "" : "no material");
}

class MinimapCameraOverlayMissing : public MinimapCameraOverlay,
                                    public ::testing::WithParamInterface<MissingRow> {};

// Texture and material are both required: with either one unset the script records no draw at all,
// rather than drawing with a default.
TEST_P(MinimapCameraOverlayMissing, DrawsNothing) {
  build(GetParam().texture, GetParam().material);
  rt.frame(kDt);
  EXPECT_EQ(rt.gui().drawCallCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, MinimapCameraOverlayMissing,
                         ::testing::Values(MissingRow{false, true}, MissingRow{true, false},
                                           MissingRow{false, false}));

}  // namespace
}  // namespace drift
