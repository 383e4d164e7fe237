/*
 * Runs the body and rim paint scripts in a small garage scene and checks which material ends up
 * with which texture. The fixture fills the scripts' fields by name, commits the scene and runs
 * one frame; a test then selects a car, calls an operation by name and compares main textures by
 * address. Both scripts read the selected car from one shared line-up, yet each may touch only its
 * own zone's materials. Most checks compare a snapshot of all the materials, so a stray write to
 * another row or zone shows up too.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/car_lineup.h"
#include "core/material_library.h"
#include "core/persistent_store.h"
#include "core/runtime.h"
#include "core/script_registry.h"
#include "garage/car_paint_system.h"
#include "garage/rim_paint_system.h"
#include "support/scene_builder.h"

namespace drift {
namespace {

// Each script has a material field and a reset field for rows 0 to 19; a car with a higher index
// has no row.
constexpr int kRows = 20;
constexpr int kChanges = 27;

template <class T>
ScriptType describeType() {
  // Built from the script's own describe(), so the tests reach fields and operations by the names
  // it registers.
  ScriptType type;
  type.name = T::kTypeName;
  TypeBuilder<T> b(type);
  T::describe(b);
  return type;
}

std::string num(const char* prefix, int n) { return prefix + std::to_string(n); }
// The scene data's field names of row `row`.
std::string bodyField(int row) {
  if (row == 0) return "GTRmat";
  if (row == 1) return "bmwmat";
  // Scene names count from one: row 2 is "mat3" and row 19 is "mat20".
  return num("mat", row + 1);
}
std::string rimField(int row) { return num("rim", row + 1); }
std::string resetField(int row) { return num("reset", row + 1); }
std::string changeOp(int k) { return k == 0 ? "changetexture" : num("changetexture", k); }

enum class Zone { Body, Rim };
const char* zoneName(Zone z) { return z == Zone::Body ? "body" : "rim"; }

// The garage: the line-up and both paint scripts, every field set by its scene name, as the scene
// loader does. Each car's materials start with their factory textures.
class Garage : public ::testing::Test {
 protected:
  // The types are described here and not in build(), so a test of the names alone needs no scene.
  Garage() : bodyType(describeType<carpaintsystem>()), rimType(describeType<rimpaintsystem>()) {}

  // Call this before anything that uses the line-up or the scripts, which are null until then. A
  // palette shorter than kChanges leaves the last operations without an entry.
  void build(int paletteSize = kChanges) {
    test::SceneBuilder b(rt);
    SceneObject lineupObject = b.object("Lineup");
    lineup = &b.script<CarLineup>(lineupObject);
    lineup->carCount = 30;  // more cars than paint rows
    SceneObject garage = b.object("Garage");
    body = &b.script<carpaintsystem>(garage);
    rim = &b.script<rimpaintsystem>(garage);

    std::vector<Texture*> bodyPalette, rimPalette;
    for (int k = 0; k < paletteSize; ++k) {
      bodyPalette.push_back(&lib().texture(num("BodyPaint", k)));
      rimPalette.push_back(&lib().texture(num("RimPaint", k)));
    }
    set(bodyType, *body, "textures", bodyPalette);
    set(rimType, *rim, "textures", rimPalette);
    for (int row = 0; row < kRows; ++row) {
      Material& bm = bodyMaterial(row);
      Material& rm = rimMaterial(row);
      bm.setMainTexture(&bodyFactory(row));
      rm.setMainTexture(&rimFactory(row));
      set(bodyType, *body, bodyField(row), &bm);
      set(rimType, *rim, rimField(row), &rm);
      set(bodyType, *body, resetField(row), &bodyFactory(row));
      set(rimType, *rim, resetField(row), &rimFactory(row));
    }
    set(bodyType, *body, "rce", lineupObject);
    set(rimType, *rim, "rce", lineupObject);
    // The fields are all set before the commit, and one frame runs before a test acts.
    b.commit(0);
    rt.frame(1.0f / 60);
  }

  void set(const ScriptType& type, SceneScript& s, const std::string& name, FieldValue v) {
    const FieldDesc* f = type.field(name);
    // A fatal assertion only returns from this helper; the test that called it goes on, marked as
    // failed.
    ASSERT_NE(f, nullptr) << type.name << " has no field " << name;
    f->assign(s, v);
  }
  void call(Zone z, const std::string& op) {
    const ScriptType& type = z == Zone::Body ? bodyType : rimType;
    SceneScript& s = z == Zone::Body ? static_cast<SceneScript&>(*body) : *rim;
    const OpDesc* d = type.op(op);
    ASSERT_NE(d, nullptr) << type.name << " has no operation " << op;
    // The 0 fills the integer argument, which none of these operations takes.
    d->call(s, 0);
  }
  void reset(Zone z) { call(z, z == Zone::Body ? "resetcurrent" : "resetrimcurrent"); }
  // Writes the index directly, so a test can also select values with no row, such as 20 or -1.
  void select(int car) { lineup->selectedCarIndex = car; }

  MaterialLibrary& lib() { return rt.materials(); }
  Material& bodyMaterial(int row) { return lib().material(num("Body", row)); }
  Material& rimMaterial(int row) { return lib().material(num("Rim", row)); }
  Material& material(Zone z, int row) {
    return z == Zone::Body ? bodyMaterial(row) : rimMaterial(row);
  }
  // Textures are compared by address, so the tests rely on the library returning the same object
  // for the same name.
  Texture& bodyFactory(int row) { return lib().texture(num("BodyFactory", row)); }
  Texture& rimFactory(int row) { return lib().texture(num("RimFactory", row)); }
  Texture& factory(Zone z, int row) { return z == Zone::Body ? bodyFactory(row) : rimFactory(row); }
  Texture& paint(Zone z, int k) {
    return lib().texture(num(z == Zone::Body ? "BodyPaint" : "RimPaint", k));
  }

  // Every material of both zones, body rows first.
  std::vector<const Texture*> snapshot() {
    std::vector<const Texture*> s;
    for (int row = 0; row < kRows; ++row) s.push_back(bodyMaterial(row).mainTexture());
    for (int row = 0; row < kRows; ++row) s.push_back(rimMaterial(row).mainTexture());
    return s;
  }
  // Index into snapshot(): body row 12 is 12, rim row 12 is 20 + 12 = 32.
  static std::size_t slot(Zone z, int row) {
    return static_cast<std::size_t>((z == Zone::Body ? 0 : kRows) + row);
  }

  PersistentStore store;
  // Must stay below the store, which it is constructed with: members are built in this order and
  // destroyed in reverse.
  Runtime rt{store};
  ScriptType bodyType, rimType;
  CarLineup* lineup = nullptr;
  carpaintsystem* body = nullptr;
  rimpaintsystem* rim = nullptr;
};

TEST_F(Garage, FieldsAndOperationsAreNamedInSceneOrder) {
  for (Zone z : {Zone::Body, Zone::Rim}) {
    SCOPED_TRACE(zoneName(z));
    const ScriptType& type = z == Zone::Body ? bodyType : rimType;
    std::vector<std::string> fields{"textures"};
    for (int row = 0; row < kRows; ++row)
      fields.push_back(z == Zone::Body ? bodyField(row) : rimField(row));
    for (int row = 0; row < kRows; ++row) fields.push_back(resetField(row));
    fields.push_back("rce");
    std::vector<std::string> ops;
    for (int k = 0; k < kChanges; ++k) ops.push_back(changeOp(k));
    ops.push_back(z == Zone::Body ? "resetcurrent" : "resetrimcurrent");

    std::vector<std::string> gotFields, gotOps;
    for (const FieldDesc& f : type.fields) gotFields.push_back(f.name);
    for (const OpDesc& o : type.ops) {
      gotOps.push_back(o.name);
      EXPECT_FALSE(o.takesInt) << o.name;
    }
    // Whole lists are compared, so a missing, extra or misplaced name fails.
    EXPECT_EQ(gotFields, fields);
    EXPECT_EQ(gotOps, ops);
  }
}

struct ChangeCase {
  Zone zone;
  int car;
  int k;
};
// Lets PrintToString name the case in a failure's trace.
std::ostream& operator<<(std::ostream& os, const ChangeCase& c) {
  return os << zoneName(c.zone) << " car " << c.car << " " << changeOp(c.k);
}

TEST_F(Garage, ChangePaintsOnlyTheSelectedRowOfItsOwnZone) {
  build();
  const ChangeCase cases[] = {
      {Zone::Body, 0, 0},  {Zone::Body, 1, 0},  {Zone::Body, 2, 5},   {Zone::Body, 19, 0},
      {Zone::Body, 7, 26}, {Zone::Rim, 12, 7},  {Zone::Rim, 0, 0},    {Zone::Rim, 19, 26},
      {Zone::Rim, 1, 13},  {Zone::Body, 12, 7}, {Zone::Body, 19, 26},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    select(c.car);
    // Taken afresh for each case, because paint from earlier cases stays on. For rim car 12 with
    // changetexture7, only slot 32 may change, to RimPaint7.
    std::vector<const Texture*> expected = snapshot();
    expected[slot(c.zone, c.car)] = &paint(c.zone, c.k);
    call(c.zone, changeOp(c.k));
    EXPECT_EQ(snapshot(), expected);
  }
}

TEST_F(Garage, ResetPutsTheRowsOwnFactoryTextureBack) {
  build();
  for (Zone z : {Zone::Body, Zone::Rim}) {
    for (int car : {0, 1, 12, 19}) {
      SCOPED_TRACE(::testing::Message() << zoneName(z) << " car " << car);
      select(car);
      call(z, changeOp(3));
      // With two changes before the reset, going back to the previous paint instead of the factory
      // texture would fail.
      call(z, changeOp(4));
      EXPECT_EQ(material(z, car).mainTexture(), &paint(z, 4)) << "the second change wins";
      std::vector<const Texture*> expected = snapshot();
      expected[slot(z, car)] = &factory(z, car);
      reset(z);
      EXPECT_EQ(snapshot(), expected);
    }
  }
}

TEST_F(Garage, CarsWithoutARowChangeNothing) {
  build();
  // Without this paint every material would still hold its factory texture, and a stray reset
  // would go unnoticed.
  for (Zone z : {Zone::Body, Zone::Rim}) call(z, changeOp(9));  // some paint to keep
  const std::vector<const Texture*> before = snapshot();
  // 20 is the first index past the rows and 29 the last car of the line-up's 30.
  for (int car : {20, 21, 29, -1}) {
    select(car);
    for (Zone z : {Zone::Body, Zone::Rim}) {
      SCOPED_TRACE(::testing::Message() << zoneName(z) << " car " << car);
      for (int k = 0; k < kChanges; ++k) call(z, changeOp(k));
      reset(z);
      EXPECT_EQ(snapshot(), before);
    }
  }
}

TEST_F(Garage, ShortPaletteServesOnlyTheEntriesItHolds) {
  const int paletteSize = 25;
  build(paletteSize);
  for (Zone z : {Zone::Body, Zone::Rim}) {
    select(6);
    for (int k = 0; k < kChanges; ++k) {
      SCOPED_TRACE(::testing::Message() << zoneName(z) << " " << changeOp(k));
      // Clears the paint of the previous round. Otherwise changetexture25, which has no entry
      // here, would leave BodyPaint24 showing rather than the factory texture.
      reset(z);
      call(z, changeOp(k));
      const Texture* want = k < paletteSize ? &paint(z, k) : &factory(z, 6);
      EXPECT_EQ(material(z, 6).mainTexture(), want);
    }
    select(20);
    const std::vector<const Texture*> before = snapshot();
    for (int k = 0; k < kChanges; ++k) call(z, changeOp(k));
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(Garage, PaintStaysOnACarAfterTheNextIsSelected) {
  build();
  select(3);
  call(Zone::Body, changeOp(11));
  call(Zone::Rim, changeOp(12));
  // Goes through the line-up's own step from car 3 to car 4, not a direct write of the index.
  lineup->nextCar();
  ASSERT_EQ(lineup->selectedCarIndex, 4);
  call(Zone::Body, changeOp(21));
  call(Zone::Rim, changeOp(22));
  EXPECT_EQ(bodyMaterial(3).mainTexture(), &paint(Zone::Body, 11));
  EXPECT_EQ(rimMaterial(3).mainTexture(), &paint(Zone::Rim, 12));
  EXPECT_EQ(bodyMaterial(4).mainTexture(), &paint(Zone::Body, 21));
  EXPECT_EQ(rimMaterial(4).mainTexture(), &paint(Zone::Rim, 22));
}

TEST_F(Garage, UnsetPaletteEntryOrFactoryTextureLeavesNoMainTexture) {
  build();
  // The palette keeps its length here, so entry 2 exists but is null, unlike an entry past the
  // end.
  body->textures[2] = nullptr;
  rim->textures[2] = nullptr;
  set(bodyType, *body, resetField(5), static_cast<Texture*>(nullptr));
  set(rimType, *rim, resetField(5), static_cast<Texture*>(nullptr));
  for (Zone z : {Zone::Body, Zone::Rim}) {
    SCOPED_TRACE(zoneName(z));
    select(4);
    call(z, changeOp(2));
    // A null entry is still applied and clears the texture; an entry past the end leaves the
    // material as it was.
    EXPECT_EQ(material(z, 4).mainTexture(), nullptr);
    select(5);
    reset(z);
    EXPECT_EQ(material(z, 5).mainTexture(), nullptr);
  }
}

TEST_F(Garage, MissingLineupOrMaterialChangesNothing) {
  build();
  select(8);
  set(bodyType, *body, bodyField(8), static_cast<Material*>(nullptr));
  set(rimType, *rim, rimField(8), static_cast<Material*>(nullptr));
  // The scripts have lost their reference to row 8, but the materials remain in the library, so
  // the snapshot still covers them.
  const std::vector<const Texture*> before = snapshot();
  for (Zone z : {Zone::Body, Zone::Rim}) {
    call(z, changeOp(1));
    reset(z);
  }
  EXPECT_EQ(snapshot(), before) << "row 8 has no material";

  body->rce = {};
  rim->rce = {};
  // Row 9 still has both materials, so only the missing line-up can stop the change.
  select(9);
  for (Zone z : {Zone::Body, Zone::Rim}) {
    call(z, changeOp(1));
    reset(z);
  }
  EXPECT_EQ(snapshot(), before) << "no line-up";
}

}  // namespace
}  // namespace drift
