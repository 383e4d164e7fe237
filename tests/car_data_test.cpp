// Car data: the twenty line-up files load, car 0 is the reference set, the others stay in the
// tested ranges; bad data fails with one message naming the file, the car and the field.
#include "platform/cardata/car_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "support/run_drift.h"

namespace drift {
namespace {

// The index is padded to two digits, so 7 gives car07.json, matching the names in the assets' cars
// folder.
std::string carFile(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "car%02d.json", i);
  return std::string(DRIFT_TEST_ASSETS) + "/cars/" + name;
}

TEST(CarDataTest, AllTwentyCarsLoadWithDistinctNames) {
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    // A new CarParams for each file, so a value left out of one file cannot be filled by the car
    // loaded before it.
    CarParams p;
    std::string error;
    // An ASSERT ends the whole test at the first file that fails, so the name count below is
    // reached only when all twenty have loaded.
    ASSERT_TRUE(loadCarParams(carFile(i), p, error)) << error;
    EXPECT_FALSE(p.name.empty());
    names.insert(p.name);
  }
  // The set drops duplicates, so its size is 20 only when no two cars share a name.
  EXPECT_EQ(names.size(), 20u);
}

TEST(CarDataTest, CarZeroIsTheReferenceSet) {
  CarParams p;
  // A default CarParams already equals the expected result, so the name and mass are spoiled
  // first. The comparison then passes only if the load really sets them again.
  p.name.clear();
  p.body.mass = 1;
  std::string error;
  ASSERT_TRUE(loadCarParams(carFile(0), p, error)) << error;
  EXPECT_EQ(p, CarParams{});
  // The reference inertia from the collider box is in the real-car range.
  Vec3 inertia = carInertia(p);
  // The axes are the car's own: y up, x across, z along its length. Roll, about the long axis, is
  // by far the smallest because the box is narrow and low around it.
  EXPECT_NEAR(inertia.y, 2250, 15);  // yaw
  EXPECT_NEAR(inertia.x, 1963, 15);  // pitch
  EXPECT_NEAR(inertia.z, 357, 15);   // roll
}

TEST(CarDataTest, TheOtherCarsVaryOnlyTheTestedFieldsWithinTheTestedRanges) {
  // The reference here is the built-in default set, which the test above ties to car00.json. The
  // loop therefore starts at car 1.
  const CarParams ref;
  for (int i = 1; i < 20; ++i) {
    CarParams p;
    std::string error;
    ASSERT_TRUE(loadCarParams(carFile(i), p, error)) << error;
    SCOPED_TRACE(p.name);
    // Mass is bounded as a share of the reference, so this range moves with it. The limits from
    // the weight split down are absolute, apart from any change to the reference.
    EXPECT_GE(p.body.mass, 0.85f * ref.body.mass);
    EXPECT_LE(p.body.mass, 1.15f * ref.body.mass);
    EXPECT_GE(p.chassis.frontWeight, 0.48f);
    EXPECT_LE(p.chassis.frontWeight, 0.55f);
    EXPECT_GE(p.tire.grip, 0.95f);
    EXPECT_LE(p.tire.grip, 1.10f);
    EXPECT_GE(p.steering.maxLock, 40);
    EXPECT_LE(p.steering.maxLock, 50);
    EXPECT_GE(p.engine.torqueScale, 0.85f);
    EXPECT_LE(p.engine.torqueScale, 1.2f);
    // The collider's bottom stays where car 0's is, above the ground at rest.
    float bottom = p.chassis.comHeight + p.body.colliderOffset - 0.5f * p.body.colliderSize.y;
    // Height of the centre of mass, plus the box centre's offset from it, less half the box's
    // height, gives the box's underside above the ground. A taller collider therefore needs a
    // matching offset to pass.
    float refBottom =
        ref.chassis.comHeight + ref.body.colliderOffset - 0.5f * ref.body.colliderSize.y;
    EXPECT_NEAR(bottom, refBottom, 2e-3f);
    // Everything else is car 0's.
    CarParams rest = p;
    // Each field that may vary is put back to the reference value, and then the whole struct is
    // compared, so a difference in any other compared field fails. Letting one more field vary
    // means adding its range check above and its reset here.
    rest.name = ref.name;
    rest.body.mass = ref.body.mass;
    rest.body.colliderSize = ref.body.colliderSize;
    rest.body.colliderOffset = ref.body.colliderOffset;
    rest.look = ref.look;
    rest.chassis.frontWeight = ref.chassis.frontWeight;
    rest.tire.grip = ref.tire.grip;
    rest.steering.maxLock = ref.steering.maxLock;
    rest.engine.torqueScale = ref.engine.torqueScale;
    EXPECT_EQ(rest, ref);
  }
}

class CarDataFileTest : public ::testing::Test {
 protected:
  // Writes the text as badcar.json and returns its path. The unnamed stream is destroyed at the
  // end of its statement, so the file is flushed and closed before the loader opens it. A second
  // call in one test replaces the first file.
  std::string write(const std::string& text) {
    std::filesystem::create_directories(dir);
    std::string path = (dir / "badcar.json").string();
    std::ofstream(path) << text;
    return path;
  }

  // A fresh folder per test, removed with the fixture (a parameterised test's name holds a
  // slash, so a folder named after it would leave its parent behind).
  test::TempDir tmp;
  // Must stay below tmp: members are initialised in the order they are declared, and this one
  // reads tmp's path.
  std::filesystem::path dir{tmp.path()};
};

TEST_F(CarDataFileTest, FieldsLeftOutKeepCarZerosValues) {
  CarParams p;
  std::string error;
  // The body section is given with mass alone, so this also shows that a partly filled section
  // does not reset its other fields.
  ASSERT_TRUE(loadCarParams(write(R"({"name": "Pared", "body": {"mass": 1100}})"), p, error))
      << error;
  CarParams expected;
  expected.name = "Pared";
  expected.body.mass = 1100;
  EXPECT_EQ(p, expected);
}

// One bad file: a label, the file's whole text, and the pieces its error message must contain, in
// whatever order. GoogleTest finds PrintTo through the argument's type and shows the label instead
// of the struct's raw bytes.
struct BadCase {
  const char* what;
  const char* text;
  std::vector<std::string> mentions;
  friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }
};

// Joins the file-writing fixture with GoogleTest's parameter interface, so that one test body can
// use both write and GetParam.
class CarDataErrorTest : public CarDataFileTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(CarDataErrorTest, FailsWithOneMessageNamingFileCarAndField) {
  CarParams p;
  // Marks set before the load. Many cases hold a valid name ahead of the bad field, so a loader
  // that filled the car while reading would leave "Vell" here.
  p.name = "untouched";
  p.body.mass = 999;
  std::string error;
  std::string path = write(GetParam().text);
  EXPECT_FALSE(loadCarParams(path, p, error));
  // Position 0, not merely found: the message has to begin with the path.
  EXPECT_EQ(error.find(path), 0u) << error;
  for (const auto& m : GetParam().mentions) EXPECT_NE(error.find(m), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  // A failed load leaves the car as it was.
  EXPECT_EQ(p.name, "untouched");
  EXPECT_EQ(p.body.mass, 999);
}

// Some cases set only one half of a pair, such as minLength 0.35, slideGuardStart 60 or
// downshiftRpm 6600, and are wrong only against the other half's default. Changing those defaults
// can make such a case valid. GoogleTest names the cases by their position in this list, so
// inserting one in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CarDataErrorTest,
    ::testing::Values(
        BadCase{"unknown field, with the nearest name",
                R"({"name": "Vell", "tire": {"muu": 1.0}})",
                {"car \"Vell\"", "field \"tire.muu\"", "did you mean \"mu\""}},
        BadCase{"unknown field, nothing close",
                R"({"name": "Vell", "brakes": {"parachute": 1}})",
                {"car \"Vell\"", "field \"brakes.parachute\"", "unknown field"}},
        BadCase{"unknown section, with the nearest name",
                R"({"name": "Vell", "tyre": {"mu": 1.0}})",
                {"car \"Vell\"", "field \"tyre\"", "did you mean \"tire\""}},
        BadCase{"misspelt top-level name", R"({"nmae": "Vell"})", {"field \"name\"", "missing"}},
        BadCase{"wrong type: a string for a number",
                R"({"name": "Vell", "body": {"mass": "heavy"}})",
                {"car \"Vell\"", "field \"body.mass\"", "expected a number", "string"}},
        BadCase{"wrong type: a bool for a number",
                R"({"name": "Vell", "assists": {"spinGuard": true}})",
                {"field \"assists.spinGuard\"", "expected a number", "boolean"}},
        BadCase{"wrong type: a section that is not an object",
                R"({"name": "Vell", "engine": 3})",
                {"car \"Vell\"", "section \"engine\"", "expected an object"}},
        BadCase{"wrong type: the name", R"({"name": 7})", {"field \"name\"", "string"}},
        BadCase{"out of range: weight split",
                R"({"name": "Vell", "chassis": {"frontWeight": 0.9}})",
                {"car \"Vell\"", "field \"chassis.frontWeight\"", "out of range", "0.9"}},
        BadCase{"out of range: negative mass",
                R"({"name": "Vell", "body": {"mass": -5}})",
                {"field \"body.mass\"", "out of range"}},
        BadCase{"out of range: a collider side",
                R"({"name": "Vell", "body": {"colliderSize": [1.8, 0, 4.3]}})",
                {"field \"body.colliderSize[1]\"", "out of range"}},
        BadCase{"wrong shape: collider size",
                R"({"name": "Vell", "body": {"colliderSize": 2}})",
                {"field \"body.colliderSize\"", "[width, height, length]"}},
        BadCase{"wrong count: four gears",
                R"({"name": "Vell", "gearbox": {"ratios": [3.6, 2.2, 1.5, 1.15]}})",
                {"field \"gearbox.ratios\"", "expected 5 ratios"}},
        BadCase{"gears out of order",
                R"({"name": "Vell", "gearbox": {"ratios": [3.6, 1.5, 2.2, 1.15, 0.95]}})",
                {"field \"gearbox.ratios[2]\"", "taller"}},
        BadCase{"torque curve rpm not rising",
                R"({"name": "Vell", "engine": {"torqueCurve": [[1000, 250], [900, 300]]}})",
                {"field \"engine.torqueCurve\"", "point 1", "rise"}},
        BadCase{"torque curve point of the wrong shape",
                R"({"name": "Vell", "engine": {"torqueCurve": [[1000, 250], [2000]]}})",
                {"field \"engine.torqueCurve\"", "point 1", "[rpm, N·m]"}},
        BadCase{"fields that do not fit together",
                R"({"name": "Vell", "wheels": {"minLength": 0.35}})",
                {"car \"Vell\"", "field \"wheels.minLength\"", "restLength"}},
        BadCase{"collider drawn in past its middle",
                R"({"name": "Vell", "body": {"colliderChamfer": 0.4}})",
                {"field \"body.colliderChamfer\"", "half the collider"}},
        BadCase{"slide guard band the wrong way round",
                R"({"name": "Vell", "assists": {"slideGuardStart": 60}})",
                {"field \"assists.slideGuardStart\"", "slideGuardEnd"}},
        BadCase{"shift points crossed",
                R"({"name": "Vell", "gearbox": {"downshiftRpm": 6600}})",
                {"field \"gearbox.downshiftRpm\"", "upshiftRpm"}},
        BadCase{"not JSON", R"({"name": "Vell", )", {"not valid JSON"}},
        BadCase{"not an object", R"([1, 2])", {"expected an object"}}));

// The whole message is compared, not pieces of it: with nothing read there is no car or field to
// name, only the path.
TEST(CarDataTest, MissingFileNamesTheFile) {
  CarParams p;
  std::string error;
  std::string path = std::string(DRIFT_TEST_ASSETS) + "/cars/no_such_car.json";
  EXPECT_FALSE(loadCarParams(path, p, error));
  EXPECT_EQ(error, path + ": cannot be read");
}

}  // namespace
}  // namespace drift
