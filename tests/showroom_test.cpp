// The showroom: the card of the car on show follows the line-up, and a frame sits round the
// swatch whose paint the car on show wears, hidden while it wears its factory paint.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/car_lineup.h"
#include "core/material_library.h"
#include "core/persistent_store.h"
#include "core/runtime.h"
#include "core/ui.h"
#include "core/vehicle_snapshot.h"
#include "core/vehicle_system.h"
#include "garage/car_figures.h"
#include "garage/swatch_mark.h"
#include "support/scene_builder.h"
#include "vehicle/car_params.h"

namespace drift {
namespace {

// Feeds the runtime a list of snapshots that the test fills by hand, with no player car. The list
// holds bare pointers, so the snapshots must stay alive and in place while it is read.
class ShownCars final : public VehicleSystem {
 public:
  Vehicle* playerVehicle() override { return nullptr; }
  const std::vector<const CarSnapshot*>& carSnapshots() const override { return list; }
  std::vector<const CarSnapshot*> list;
};

// The figures text fixes the rounding too: power and weight go to whole numbers, so 241.6 reads
// 242 and 720.4 reads 720, while grip keeps two decimals, so 0.9 reads 0.90.
struct SpecRow {
  const char* name;
  float powerKw, massKg, grip;
  const char* figures;
};

TEST(CarFigures, TheCardShowsTheCarOnShowAndFollowsTheLineUp) {
  const std::vector<SpecRow> rows = {
      {"Vell Sprint", 241.6f, 1250, 1.05f, "POWER 242 kW\nWEIGHT 1250 kg\nGRIP 1.05"},
      {"Kumo Kei", 47.2f, 720.4f, 0.9f, "POWER 47 kW\nWEIGHT 720 kg\nGRIP 0.90"},
      {"Brute", 420, 1610, 1.2f, "POWER 420 kW\nWEIGHT 1610 kg\nGRIP 1.20"},
  };
  PersistentStore store;
  // Declared before the runtime that is given its address, so it is destroyed after it.
  ShownCars cars;
  Runtime rt(store, &cars);
  test::SceneBuilder b(rt);
  // Sized once up front, because the list keeps the addresses of these elements and a growing
  // vector would move them.
  std::vector<CarSnapshot> snapshots(rows.size());
  std::vector<SceneObject> bodies;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    bodies.push_back(b.object("Car" + std::to_string(i)));
    snapshots[i].object = bodies.back();
    snapshots[i].name = rows[i].name;
    snapshots[i].powerKw = rows[i].powerKw;
    snapshots[i].massKg = rows[i].massKg;
    snapshots[i].grip = rows[i].grip;
  }
  // Listed in another order than the line-up's: the card goes by the object.
  for (std::size_t i = rows.size(); i-- > 0;) cars.list.push_back(&snapshots[i]);
  SceneObject lineupObject = b.object("Lineup");
  auto& lineup = b.script<CarLineup>(lineupObject);
  lineup.cars = bodies;
  SceneObject nameObject = b.object("Name"), figuresObject = b.object("Figures");
  TextLabel& name = b.label(nameObject);
  TextLabel& figures = b.label(figuresObject);
  auto& specs = b.script<CarFigures>(b.object("Card"));
  specs.lineup = Ref<CarLineup>(lineupObject);
  specs.nameLabel = LabelRef(nameObject);
  specs.figuresLabel = LabelRef(figuresObject);
  b.commit(0);
  // The first frame must show the first car without any step. After that each nextCar shows up
  // only through the frame that follows, so the labels are read after the frame and before the
  // next step.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rt.frame(1.0f / 60);
    EXPECT_EQ(name.text(), rows[i].name);
    EXPECT_EQ(figures.text(), rows[i].figures);
    lineup.nextCar();
  }
}

// Torque alone doesn't decide the peak. In the first row 7000 × 330 beats 4000 × 420, about 242 kW
// against 176, though torque has already dropped. In the second the last product is only 7000 ×
// 200, so the middle point wins. The third checks that the scale multiplies the result.
TEST(CarFigures, PeakPowerIsTheMostOfTorqueTimesCrankSpeed) {
  struct Row {
    std::vector<TorquePoint> curve;
    float scale, expected;
  };
  const float perRpm = 2 * kPi / 60 / 1000;  // N·m × rpm to kW
  const std::vector<Row> rows = {
      {{{1000, 250}, {4000, 420}, {7000, 330}}, 1, 7000 * 330 * perRpm},
      {{{1000, 250}, {4000, 420}, {7000, 200}}, 1, 4000 * 420 * perRpm},
      {{{2000, 100}, {6000, 150}}, 2, 2 * 6000 * 150 * perRpm},
  };
  for (const Row& r : rows) {
    CarEngineParams e;
    // Tells the engine how many entries of the torque curve are filled.
    e.pointCount = static_cast<int>(r.curve.size());
    for (std::size_t i = 0; i < r.curve.size(); ++i) e.torqueCurve[i] = r.curve[i];
    e.torqueScale = r.scale;
    EXPECT_NEAR(peakPowerKw(e), r.expected, 1e-3f * r.expected);
  }
}

// Sets up a line-up of two cars, three swatches each with a paint texture of its own, and a marker
// with four bars. Both cars start in the same factory texture, which no swatch carries.
class SwatchFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    test::SceneBuilder b(rt);
    lineupObject = b.object("Lineup");
    lineup = &b.script<CarLineup>(lineupObject);
    for (int i = 0; i < 2; ++i) {
      lineup->cars.push_back(b.object("Car" + std::to_string(i), "Untagged", i == 0));
      // The name is the marker's paint prefix followed by the car's index in the line-up, so this
      // text and the prefix set below must stay in step.
      materials.push_back(&rt.materials().material("ShowroomTestBody" + std::to_string(i)));
      materials.back()->setMainTexture(&rt.materials().texture("ShowroomTestFactory"));
    }
    auto& mark = b.script<SwatchMark>(b.object("Marker"));
    for (int k = 0; k < 3; ++k) {
      SceneObject s = b.object("Swatch" + std::to_string(k));
      UIRect& r = rt.graph().addComponent<UIRect>(s);
      r.anchor = {0, 1};
      r.pivot = {0, 1};
      // Swatches 40 wide start at 16, 62 and 108, which leaves gaps of 6 between them.
      r.offset = {16.0f + 46 * static_cast<float>(k), -16};
      r.size = {40, 40};
      rt.graph().addComponent<UIImage>(s).texture =
          &rt.materials().texture("ShowroomTestPaint" + std::to_string(k));
      mark.swatches.push_back(s);
    }
    for (int k = 0; k < 4; ++k) {
      // The bars start inactive, so the marker has to switch them on for a painted car.
      SceneObject bar = b.object("Bar" + std::to_string(k), "UI", false);
      rt.graph().addComponent<UIRect>(bar);
      mark.bars.push_back(bar);
    }
    mark.lineup = Ref<CarLineup>(lineupObject);
    mark.paint = "ShowroomTestBody";
    marker = &mark;
    b.commit(0);
  }
  Rect rectOf(SceneObject o) { return o.get<UIRect>()->screenRect(1280, 720); }

  PersistentStore store;
  // Built from the store, so it must stay declared after it: members are initialised in order of
  // declaration.
  Runtime rt{store};
  SceneObject lineupObject;
  CarLineup* lineup = nullptr;
  SwatchMark* marker = nullptr;
  std::vector<Material*> materials;
};

TEST_F(SwatchFrame, FramesTheSwatchTheCarOnShowWears) {
  struct Row {
    int car, paint;  // paint -1: the factory's
  };
  // Paint carries over from row to row. Car 0 still wears swatch 2 when car 1 comes up in factory
  // paint, so the frame must go by the car on show. The last row takes the paint off again.
  const std::vector<Row> rows = {{0, -1}, {0, 2}, {1, -1}, {1, 0}, {0, 2}, {0, -1}};
  for (const Row& r : rows) {
    while (lineup->selectedCarIndex != r.car) lineup->nextCar();
    // A painted car gets the very texture object its swatch shows, not a copy.
    materials[static_cast<std::size_t>(r.car)]->setMainTexture(
        r.paint < 0 ? &rt.materials().texture("ShowroomTestFactory")
                    : marker->swatches[static_cast<std::size_t>(r.paint)].get<UIImage>()->texture);
    rt.frame(1.0f / 60);
    EXPECT_EQ(marker->marked(), r.paint);
    for (SceneObject bar : marker->bars) EXPECT_EQ(bar.activeSelf(), r.paint >= 0);
    if (r.paint < 0) continue;
    // The bars surround the swatch, just clear of it.
    const Rect s = rectOf(marker->swatches[static_cast<std::size_t>(r.paint)]);
    const Rect top = rectOf(marker->bars[0]), bottom = rectOf(marker->bars[1]),
               left = rectOf(marker->bars[2]), right = rectOf(marker->bars[3]);
    // Screen y grows downwards, so the top bar's lower edge must not pass the swatch's upper one.
    // The 0.01 allows for float rounding where edges touch.
    EXPECT_LT(top.y + top.height, s.y + 0.01f);
    EXPECT_GT(bottom.y, s.y + s.height - 0.01f);
    EXPECT_LT(left.x + left.width, s.x + 0.01f);
    EXPECT_GT(right.x, s.x + s.width - 0.01f);
    // The top bar runs from the left bar's outer edge to the right bar's, which closes the upper
    // corners of the frame.
    EXPECT_LE(top.x, left.x);
    EXPECT_GE(top.x + top.width, right.x + right.width);
    EXPECT_LE(left.y, s.y);
    EXPECT_GE(left.y + left.height, s.y + s.height);
    EXPECT_LT(s.y - (top.y + top.height), 8.0f);
  }
}

}  // namespace
}  // namespace drift
