// The sun's map is read only where its casters' shadows can fall: a face is missed out only
// if no shadow reaches it, and a view's rectangles hold every pixel a shadow can cover.
#include <gtest/gtest.h>

#include "platform/render/shadow_reach.h"

namespace drift::gfx {
namespace {

// Down from 100 m over the origin, 1280 x 720: some 130 m across.
View topView() {
  return makeView({0, 100, 0}, Quat::lookRotation(normalized(Vec3{0, -1, 0.001f})), nullptr, 1280,
                  720);
}

TEST(ShadowReach, ReachesWhatTheSunThrowsACastersShadowOnAndNothingElse) {
  ShadowReach reach;
  // A sun at 45 degrees from +x: a 2 m tall box throws its shadow 2 m along -x on the floor.
  reach.begin(normalized(Vec3{1, 1, 0}), 0);
  reach.addCaster(Mat4{}, {-0.5f, 0, -0.5f}, {0.5f, 2, 0.5f});
  const struct {
    const char* what;
    Vec3 low, high;
    bool reached;
  } cases[] = {
      {"the caster itself", {-0.1f, 1, -0.1f}, {0.1f, 1.5f, 0.1f}, true},
      {"the floor where its shadow falls", {-2.4f, -0.1f, -0.2f}, {-2.2f, 0, 0.2f}, true},
      {"the floor on the sun's side", {1, -0.1f, -0.2f}, {3, 0, 0.2f}, false},
      {"the floor past the shadow's end", {-4, -0.1f, -0.2f}, {-3, 0, 0.2f}, false},
      {"the floor beside it", {-2, -0.1f, 2}, {0, 0, 3}, false},
      {"high over it", {-1, 3, -1}, {1, 4, 1}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(reach.reaches(c.low, c.high), c.reached) << c.what;
}

TEST(ShadowReach, RectanglesCoverTheShadowsJoiningThoseThatOverlap) {
  ShadowReach reach;
  reach.begin({0, 1, 0}, 0);  // overhead: a shadow lies right under its caster
  std::array<ScissorRect, ShadowReach::kMaxRects> rects{};
  EXPECT_EQ(reach.rects(topView(), rects), 0) << "no caster, no rectangle";

  reach.addCaster(Mat4{}, {-10, 0, -10}, {-8, 1, -8});
  reach.addCaster(Mat4{}, {8, 0, 8}, {10, 1, 10});
  ASSERT_EQ(reach.rects(topView(), rects), 2) << "two apart";
  for (int i = 0; i < 2; ++i) {
    EXPECT_GT(rects[i].width, 0);
    EXPECT_LT(rects[i].width, 100) << "a couple of metres is some tens of pixels";
  }
  EXPECT_FALSE(
      rects[0].x < rects[1].x + rects[1].width && rects[1].x < rects[0].x + rects[0].width &&
      rects[0].y < rects[1].y + rects[1].height && rects[1].y < rects[0].y + rects[0].height)
      << "kept apart, no pixel is drawn twice";

  reach.addCaster(Mat4{}, {-9, 0, -9}, {9, 1, 9});  // overlaps both
  ASSERT_EQ(reach.rects(topView(), rects), 1);
  EXPECT_GT(rects[0].width, 110) << "round all three: 20 m at some 6 pixels a metre";

  ShadowReach around;
  around.begin({0, 1, 0}, 0);
  around.addCaster(Mat4{}, {-5, 0, -5}, {5, 150, 5});  // reaches past the eye
  ASSERT_EQ(around.rects(topView(), rects), 1);
  EXPECT_EQ(rects[0].width, 1280);
  EXPECT_EQ(rects[0].height, 720);

  ShadowReach many;
  many.begin({0, 1, 0}, 0);
  for (int i = 0; i < ShadowReach::kMaxRects + 3; ++i) {
    const float x = -45.0f + 12.0f * static_cast<float>(i);
    many.addCaster(Mat4{}, {x, 0, 0}, {x + 1, 1, 1});
  }
  ASSERT_EQ(many.rects(topView(), rects), 1) << "too many: one round them all";
  EXPECT_GT(rects[0].width, 450) << "73 m at some 6 pixels a metre";
}

}  // namespace
}  // namespace drift::gfx
