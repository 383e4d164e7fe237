// Car models: the twenty generated models load with their own paint materials and fit their car's
// figures; a broken model fails with one message naming the file and what is wrong; the shelf
// reads each once, when first needed.
#include "platform/model/car_model.h"
#include "platform/model/car_model_shelf.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/cardata/car_data.h"
#include "platform/reading/read_file.h"
#include "vehicle/car_params.h"

namespace drift {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Builds a path under the test assets: "models", 0 and "glb" give /models/car00.glb.
std::string assetFile(const char* folder, int i, const char* ext) {
  char name[64];
  std::snprintf(name, sizeof name, "/%s/car%02d.%s", folder, i, ext);
  return std::string(DRIFT_TEST_ASSETS) + name;
}

// A box grown point by point. It starts inside out, so the first point added sets both corners.
// With no points lo stays above hi, and the size checks fail on a huge negative length instead of
// passing by chance.
struct Extent {
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  void add(Vec3 p) {
    lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
    hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
  }
};

// Every index in range, every normal a unit vector, primitives covering the indices exactly.
void expectWellFormed(const ModelMesh& m) {
  // An ASSERT in a helper returns from the helper only, and the calling test goes on. It also
  // needs the function to return void.
  ASSERT_EQ(m.normals.size(), m.positions.size());
  ASSERT_EQ(m.uvs.size(), m.positions.size());
  // The running end of the primitives seen so far. Each must start exactly there, which rules out
  // gaps, overlaps and a changed order: ranges of 300 and 120 indices have to start at 0 and 300
  // and make up 420 in all.
  std::uint32_t covered = 0;
  for (const ModelPrimitive& p : m.primitives) {
    EXPECT_EQ(p.firstIndex, covered);
    covered += p.indexCount;
  }
  EXPECT_EQ(covered, m.indices.size());
  for (std::uint32_t i : m.indices) ASSERT_LT(i, m.positions.size());
  for (Vec3 n : m.normals) ASSERT_NEAR(std::sqrt(dot(n, n)), 1.0f, 1e-3f);
}

// Triangles wound counter-clockwise from outside: their faces agree with the vertex normals.
float outwardShare(const ModelMesh& m) {
  // The cross product of two edges points to the side from which the corners run
  // counter-clockwise. Its dot product with the summed corner normals is positive when both lean
  // the same way. Only the sign counts, so neither is normalised, and a triangle without area
  // gives 0 and is not counted as outward.
  std::size_t out = 0;
  for (std::size_t i = 0; i < m.indices.size(); i += 3) {
    const Vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]],
               c = m.positions[m.indices[i + 2]];
    const Vec3 n =
        m.normals[m.indices[i]] + m.normals[m.indices[i + 1]] + m.normals[m.indices[i + 2]];
    if (dot(cross(b - a, c - a), n) > 0) ++out;
  }
  return static_cast<float>(out) / static_cast<float>(m.indices.size() / 3);
}

TEST(CarModelTest, EveryLineUpModelFitsItsCar) {
  for (int i = 0; i < 20; ++i) {
    // Adds the car's index to each failure message below, including those raised inside the
    // helpers.
    SCOPED_TRACE(i);
    CarParams car;
    std::string error;
    ASSERT_TRUE(loadCarParams(assetFile("cars", i, "json"), car, error)) << error;
    CarModel model;
    ASSERT_TRUE(loadLineUpModel(DRIFT_TEST_ASSETS, i, model, error)) << error;
    expectWellFormed(model.body);
    expectWellFormed(model.wheel);
    EXPECT_GT(outwardShare(model.body), 0.99f);
    EXPECT_GT(outwardShare(model.wheel), 0.99f);

    Extent body;
    for (Vec3 p : model.body.positions) body.add(p);
    EXPECT_NEAR(body.hi.z - body.lo.z, car.look.length, 0.05f);
    EXPECT_NEAR(body.hi.x - body.lo.x, car.look.width, 0.15f);  // mirrors included
    // The two sides sum to zero only when the body is centred across the car, as with -0.9 and
    // 0.9.
    EXPECT_NEAR(body.hi.x + body.lo.x, 0.0f, 1e-3f);
    // The top alone is compared with the height, because y = 0 is the ground and not the body's
    // underside.
    EXPECT_NEAR(body.hi.y, car.look.height, 0.05f);
    EXPECT_GT(body.lo.y, 0.0f);

    // Left wheels on -x, front wheels ahead, all standing on the ground.
    const float front = car.chassis.wheelbase * 0.5f;
    // The origin lies midway between the axles, so they sit half a wheelbase ahead and behind, and
    // each wheel half a track to the side. The order is front left, front right, rear left, rear
    // right.
    const Vec3 expected[4] = {{-car.chassis.frontTrack * 0.5f, car.wheels.radius, front},
                              {car.chassis.frontTrack * 0.5f, car.wheels.radius, front},
                              {-car.chassis.rearTrack * 0.5f, car.wheels.radius, -front},
                              {car.chassis.rearTrack * 0.5f, car.wheels.radius, -front}};
    for (int w = 0; w < 4; ++w) {
      EXPECT_NEAR(model.wheelCentres[w].x, expected[w].x, 1e-4f) << w;
      EXPECT_NEAR(model.wheelCentres[w].y, expected[w].y, 1e-4f) << w;
      EXPECT_NEAR(model.wheelCentres[w].z, expected[w].z, 1e-4f) << w;
    }
    Extent wheel;
    for (Vec3 p : model.wheel.positions) wheel.add(p);
    // The wheel mesh is built about its own centre, so it reaches one radius up and one down.
    // Placed at a centre one radius high, it just touches the ground.
    EXPECT_NEAR(wheel.hi.y, car.wheels.radius, 1e-3f);
    EXPECT_NEAR(wheel.lo.y, -car.wheels.radius, 1e-3f);

    // Paint and trim apart: the palette changes the body and rims only.
    std::set<std::string> materials;
    // Several primitives may share a material; the set keeps each name once, so a count of 1 below
    // means present.
    for (const ModelPrimitive& p : model.body.primitives) materials.insert(p.material);
    for (const char* trim : {"Glass", "Light", "TailLight", "Trim"})
      EXPECT_EQ(materials.count(trim), 1u) << trim;
    // The single wheel mesh is counted four times, once for each wheel. A body of 9000 indices and
    // a wheel of 1200 make 3000 + 1600 = 4600 triangles.
    const std::size_t triangles =
        model.body.indices.size() / 3 + 4 * model.wheel.indices.size() / 3;
    EXPECT_LT(triangles, 6000u);

    // The far model: the same car, its paint and rims where they were, under half the triangles.
    expectWellFormed(model.bodyFar);
    expectWellFormed(model.wheelFar);
    // The few tiny faces whose corners' averaged normals lean the other way (the small boxes'
    // edges) are a larger share of fewer triangles.
    EXPECT_GT(outwardShare(model.bodyFar), 0.98f);
    EXPECT_GT(outwardShare(model.wheelFar), 0.99f);
    Extent far;
    for (Vec3 p : model.bodyFar.positions) far.add(p);
    // Edges are compared instead of sizes, so a far body of the right size that sits a little off
    // also fails.
    for (float d : {far.lo.x - body.lo.x, far.hi.x - body.hi.x, far.lo.z - body.lo.z,
                    far.hi.z - body.hi.z, far.hi.y - body.hi.y})
      EXPECT_NEAR(d, 0.0f, 0.03f);
    std::set<std::string> farMaterials;
    for (const ModelPrimitive& p : model.bodyFar.primitives) farMaterials.insert(p.material);
    // The names must match exactly, neither fewer nor more, so whatever picks out a part by its
    // material finds it in both models.
    EXPECT_EQ(farMaterials, materials);
    EXPECT_LT(model.bodyFar.indices.size() / 3 + 4 * model.wheelFar.indices.size() / 3,
              triangles * 6 / 10);
  }
}

// A small model written by hand: one body triangle, one wheel triangle, four wheel nodes.
struct Fixture {
  // The JSON and the binary data are kept apart until glb() packs them, so a test can damage
  // either one first. Offsets and counts in the JSON are plain numbers and do not follow changes
  // to the binary.
  json doc;
  std::string bin;

  Fixture() {
    const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float nor[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    // Three indices are used; the fourth is padding. Positions take 36 bytes, normals 36 and four
    // indices 8, which makes 80, a multiple of four as the format asks of a chunk.
    const std::uint16_t idx[4] = {0, 1, 2, 0};
    bin.append(reinterpret_cast<const char*>(pos), sizeof pos);
    bin.append(reinterpret_cast<const char*>(nor), sizeof nor);
    bin.append(reinterpret_cast<const char*>(idx), sizeof idx);
    // Both meshes share this primitive and so the same accessors: 0 for positions, 1 for normals,
    // 2 for indices. Only their materials differ, and those are set at the end of the constructor.
    const json prim = {{"attributes", {{"POSITION", 0}, {"NORMAL", 1}}}, {"indices", 2}};
    // In nlohmann's brace lists, a list made up only of pairs that begin with a string becomes an
    // object, and any other list an array. Wheel_FL is the only wheel node with a mesh; the other
    // three give just a place.
    doc = {
        {"asset", {{"version", "2.0"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", {0, 1, 2, 3, 4}}}}},
        {"nodes",
         {{{"name", "Body"}, {"mesh", 0}},
          {{"name", "Wheel_FL"}, {"mesh", 1}, {"translation", {0.75, 0.3, 1.25}}},
          {{"name", "Wheel_FR"}, {"translation", {-0.75, 0.3, 1.25}}},
          {{"name", "Wheel_RL"}, {"translation", {0.75, 0.3, -1.25}}},
          {{"name", "Wheel_RR"}, {"translation", {-0.75, 0.3, -1.25}}}}},
        {"meshes",
         {{{"name", "Body"}, {"primitives", {prim}}}, {{"name", "Wheel"}, {"primitives", {prim}}}}},
        {"materials", {{{"name", "Body0"}}, {{"name", "Rim0"}}}},
        {"accessors",
         {{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}},
          {{"bufferView", 1}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}},
          {{"bufferView", 2}, {"componentType", 5123}, {"count", 3}, {"type", "SCALAR"}}}},
        {"bufferViews",
         {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 36}},
          {{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 36}},
          {{"buffer", 0}, {"byteOffset", 72}, {"byteLength", 6}}}},
        {"buffers", {{{"byteLength", 80}}}}};
    doc["meshes"][0]["primitives"][0]["material"] = 0;
    doc["meshes"][1]["primitives"][0]["material"] = 1;
  }

  // Packs the binary form: a 12-byte header with the magic, the version and the total length, then
  // the JSON and binary chunks, each led by 8 bytes of length and type.
  std::string glb() const {
    std::string text = doc.dump();
    // Pads the JSON with spaces to a multiple of four. The outer remainder turns a pad of four
    // into none: 101 bytes get 3 spaces, 104 get 0.
    text.append((4 - text.size() % 4) % 4, ' ');
    // Copies the number's bytes as they lie in memory, which is the order the format wants on a
    // little-endian machine.
    auto word = [](std::string& s, std::uint32_t v) {
      s.append(reinterpret_cast<const char*>(&v), 4);
    };
    std::string out = "glTF";
    word(out, 2);
    // The total counts the header and both chunk headers too: 1200 bytes of JSON and 80 of binary
    // give 12 + 8 + 1200 + 8 + 80 = 1308.
    word(out, static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + bin.size()));
    word(out, static_cast<std::uint32_t>(text.size()));
    out += "JSON" + text;
    word(out, static_cast<std::uint32_t>(bin.size()));
    // The length is given because the chunk type ends in a zero byte, which appending a plain C
    // string would drop.
    out.append("BIN\0", 4);
    return out + bin;
  }
};

class CarModelFileTest : public ::testing::Test {
 protected:
  // mkdtemp writes the unique name over the X's in the string's own buffer, so the string must be
  // writable and is copied to dir_ only afterwards.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "drift-model-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The file name is fixed, so a second call replaces the first file. The unnamed stream closes at
  // the end of its statement, before a loader reads the path.
  std::string write(const std::string& bytes) {
    const std::string path = (dir_ / "car.glb").string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  fs::path dir_;
};

TEST_F(CarModelFileTest, HandWrittenModelIsTurnedIntoTheCarFrame) {
  CarModel model;
  std::string error;
  ASSERT_TRUE(loadCarModel(write(Fixture().glb()), "Body0", "Rim0", model, error)) << error;
  // glTF's left (+X) is the car's -x: positions and normals turn round, triangles keep facing
  // out, so the winding reverses.
  ASSERT_EQ(model.body.positions.size(), 3u);
  EXPECT_EQ(model.body.positions[1], (Vec3{-1, 0, 0}));
  EXPECT_EQ(model.body.normals[0], (Vec3{0, 0, 1}));
  // With x negated, corners 0, 1, 2 lie at (0,0,0), (-1,0,0) and (0,1,0), and their cross product
  // points to -z, against the normal. Swapping the last two turns it back to +z.
  EXPECT_EQ(model.body.indices, (std::vector<std::uint32_t>{0, 2, 1}));
  EXPECT_GT(outwardShare(model.body), 0.99f);
  ASSERT_EQ(model.body.primitives.size(), 1u);
  EXPECT_EQ(model.body.primitives[0].material, "Body0");
  EXPECT_EQ(model.wheel.primitives[0].material, "Rim0");
  EXPECT_EQ(model.wheel.positions[1], (Vec3{-1, 0, 0}));  // about its own centre
  // A wheel node's translation becomes the wheel's centre and is not added to the mesh, whose
  // vertices stay about the origin.
  EXPECT_EQ(model.wheelCentres[0], (Vec3{-0.75f, 0.3f, 1.25f}));
  EXPECT_EQ(model.wheelCentres[1], (Vec3{0.75f, 0.3f, 1.25f}));
  EXPECT_EQ(model.wheelCentres[3], (Vec3{0.75f, 0.3f, -1.25f}));
}

TEST_F(CarModelFileTest, BrokenModelsAreRefusedNamingTheFault) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> change;
    const char* expected;
  };
  // Each row with a change breaks one thing in a fresh fixture. A count of 4 needs 4 x 12 = 48
  // bytes from a 36-byte view, and byte 72 is the low byte of the first index. Both meshes share
  // accessor 0, yet the expected text names "Wheel", so the message depends on which mesh is read
  // first.
  const Case cases[] = {
      {"not glTF", nullptr, "not a glTF binary"},
      {"buffer view past the buffer",
       [](Fixture& f) { f.doc["bufferViews"][1]["byteLength"] = 400; },
       "buffer view 1 runs past the end of buffer 0"},
      {"binary chunk cut short", [](Fixture& f) { f.bin.resize(40); }, "bad glTF binary"},
      {"accessor past its view", [](Fixture& f) { f.doc["accessors"][0]["count"] = 4; },
       "accessor 0 (POSITION of mesh \"Wheel\" primitive 0) runs past the end of buffer view 0"},
      {"index past the vertices", [](Fixture& f) { f.bin[72] = 7; },
       "has index 7 past its 3 vertices"},
      {"no body material", [](Fixture& f) { f.doc["materials"][0]["name"] = "Paint"; },
       "no body triangles use material \"Body0\""},
      {"no rim material", [](Fixture& f) { f.doc["materials"][1]["name"] = "Chrome"; },
       "no triangles of Wheel_FL use material \"Rim0\""},
      {"no wheel", [](Fixture& f) { f.doc["nodes"][4]["name"] = "Wheel"; },
       "no wheel: no node is named Wheel_RR"},
      {"wheel without a mesh", [](Fixture& f) { f.doc["nodes"][1].erase("mesh"); },
       "no wheel: node Wheel_FL has no mesh"},
      {"no normals",
       [](Fixture& f) { f.doc["meshes"][0]["primitives"][0]["attributes"].erase("NORMAL"); },
       "mesh \"Body\" primitive 0 has no NORMAL"},
      {"not triangles", [](Fixture& f) { f.doc["meshes"][0]["primitives"][0]["mode"] = 1; },
       "mesh \"Body\" primitive 0 is not triangles"},
      {"outside buffer", [](Fixture& f) { f.doc["buffers"][0]["uri"] = "car.bin"; },
       "outside file (car.bin)"},
      {"node cycle", [](Fixture& f) { f.doc["nodes"][0]["children"] = {0}; },
       "node 0 is reached twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // Used by the row without a change: plain JSON text with no binary header in front.
    std::string bytes = "{\"asset\": {}}";
    if (c.change) {
      c.change(f);
      bytes = f.glb();
    }
    const std::string path = write(bytes);
    CarModel model;
    // A mark no fixture holds: a refused load must leave the caller's model as it was, and the two
    // checks at the end of the loop look for that.
    model.wheelCentres[0] = {9, 9, 9};
    std::string error;
    EXPECT_FALSE(loadCarModel(path, "Body0", "Rim0", model, error));
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // message begins with the path.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_EQ(model.wheelCentres[0], (Vec3{9, 9, 9}));
    EXPECT_TRUE(model.body.positions.empty());
  }
}

TEST_F(CarModelFileTest, MissingSpecialAndOversizedFilesAreRefused) {
  CarModel model;
  std::string error;
  const std::string missing = (dir_ / "gone.glb").string();
  EXPECT_FALSE(loadCarModel(missing, "Body0", "Rim0", model, error));
  EXPECT_EQ(error, missing + ": cannot be read");
  EXPECT_FALSE(loadCarModel(dir_.string(), "Body0", "Rim0", model, error));
  EXPECT_EQ(error, dir_.string() + ": not a regular file");

  const std::string path = write(Fixture().glb());
  std::string bytes, why;
  // The reader is called directly with a cap of 64 bytes. The fixture is always larger: its
  // headers and binary data alone take 28 + 80 = 108.
  EXPECT_FALSE(readDataFile(path, 64, bytes, why));
  EXPECT_NE(why.find("larger than 64 bytes"), std::string::npos) << why;
  EXPECT_TRUE(bytes.empty());
  EXPECT_TRUE(readDataFile(path, kModelFileCap, bytes, why)) << why;
  // A second fixture can be compared byte for byte because nlohmann keeps object keys sorted, so
  // the same document always gives the same text.
  EXPECT_EQ(bytes, Fixture().glb());
}

// The shelf reads a model the first time it is needed and keeps it; a broken or missing one
// says why each time it is asked for; an index past the line-up has no model to read.
TEST_F(CarModelFileTest, TheShelfReadsEachModelOnceWhenFirstNeeded) {
  // Three slots, three states: car 0 has a real model, car 1 a broken one, and car 2 no file at
  // all.
  fs::create_directories(dir_ / "models");
  fs::copy_file(assetFile("models", 0, "glb"), dir_ / "models" / "car00.glb");
  std::ofstream(dir_ / "models" / "car01.glb", std::ios::binary) << "glTF but not really";
  CarModelShelf shelf(dir_.string(), 3);
  ASSERT_EQ(shelf.models().size(), 3u);
  EXPECT_EQ(shelf.held(), 0);
  std::string error;
  ASSERT_TRUE(shelf.need(0, error)) << error;
  EXPECT_FALSE(shelf.models()[0].body.positions.empty());
  EXPECT_TRUE(shelf.models()[1].body.positions.empty());
  // With the file gone, a second read would fail, so success here shows that the model comes from
  // memory.
  fs::remove(dir_ / "models" / "car00.glb");  // held: not read again
  EXPECT_TRUE(shelf.need(0, error)) << error;

  struct Case {
    int index;
    const char* says;
  } broken[] = {{1, "car01.glb: "}, {2, "car02.glb"}};
  for (const Case& c : broken)
    for (int ask = 0; ask < 2; ++ask) {
      // Cleared before each ask, so the second message has to be written anew and cannot be left
      // over from the first.
      error.clear();
      EXPECT_FALSE(shelf.need(c.index, error)) << c.index;
      EXPECT_NE(error.find((dir_ / "models").string()), std::string::npos) << error;
      EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
  // With three cars the valid indices are 0 to 2. Either side of them counts as success with
  // nothing to read, and the held count below stays at car 0 alone.
  for (int outside : {-1, 3}) EXPECT_TRUE(shelf.need(outside, error)) << outside;
  EXPECT_EQ(shelf.held(), 1);
}

// A line-up model takes its far model's body and wheel where there is one; without one it has
// none, and a broken one fails naming the far file.
TEST_F(CarModelFileTest, ALineUpModelTakesItsFarModelWhereThereIsOne) {
  Fixture far;
  far.doc["nodes"][0]["translation"] = {0, 1, 0};  // tells its body from the full one's
  struct Case {
    const char* name;
    std::string farFile;  // empty: none
    bool loads;
  } cases[] = {{"none", "", true}, {"one", far.glb(), true}, {"broken", "glTF, cut short", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from an empty folder, so no far file is left from the row before. The far
    // folder is made even when it stays empty, so the first row tests a missing file and not a
    // missing folder.
    fs::remove_all(dir_ / "models");
    fs::create_directories(dir_ / "models" / "far");
    std::ofstream(dir_ / "models" / "car00.glb", std::ios::binary) << Fixture().glb();
    if (!c.farFile.empty())
      std::ofstream(dir_ / "models" / "far" / "car00.glb", std::ios::binary) << c.farFile;
    CarModel model;
    std::string error;
    EXPECT_EQ(loadLineUpModel(dir_.string(), 0, model, error), c.loads) << error;
    if (!c.loads) {
      EXPECT_EQ(error.rfind((dir_ / "models" / "far" / "car00.glb").string() + ": ", 0), 0u)
          << error;
      // The full model's file is good in this row too, yet the body stays empty: a broken far
      // model refuses the pair as a whole.
      EXPECT_TRUE(model.body.positions.empty());
      continue;
    }
    ASSERT_EQ(model.body.positions.size(), 3u);
    EXPECT_EQ(model.body.positions[1], (Vec3{-1, 0, 0}));
    if (c.farFile.empty()) {
      EXPECT_TRUE(model.bodyFar.positions.empty());
      EXPECT_TRUE(model.wheelFar.positions.empty());
      continue;
    }
    ASSERT_EQ(model.bodyFar.positions.size(), 3u);
    // The raised body node moves vertex (1,0,0) to (1,1,0), and the turn into the car frame makes
    // it (-1,1,0). The full model's same vertex stays at height 0.
    EXPECT_EQ(model.bodyFar.positions[1], (Vec3{-1, 1, 0}));
    EXPECT_EQ(model.wheelFar.primitives.at(0).material, "Rim0");
  }
}

}  // namespace
}  // namespace drift
