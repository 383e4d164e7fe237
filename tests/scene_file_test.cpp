// Scene data: a good file loads with its fields and references; each kind of bad data fails
// with one message naming the file, the object and the field.
#include "platform/scenefile/scene_file_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/script_catalog.h"
#include "core/runtime.h"
#include "core/ui.h"
#include "scoring/drift_manager.h"
#include "support/run_drift.h"
#include "track/sure_manager.h"

namespace drift {
namespace {

// Feeds scene JSON to SceneFileSource and checks what reaches the runtime, or what the error
// message says. load() writes the text to a file in a temporary folder, builds it with the game's
// scripts registered, and commits the staged objects only if the build succeeded. Tests then look
// objects up by name in the graph and read their fields. The parameterised fixture runs the same
// path over bad scenes, where the error must name the place and nothing may be left behind. The
// last tests cover library references, buttons and screen rectangles.
class SceneFileTest : public ::testing::Test {
 protected:
  // Scene files name scripts by type, so the registry must be filled before the first load.
  SceneFileTest() { registerGameScripts(registry); }

  std::string write(const std::string& text) {
    std::filesystem::create_directories(dir);
    // The name is the same for each load, so a second load in a test overwrites the first file,
    // and the error cases can look for "scene.json" in the message.
    std::string path = (dir / "scene.json").string();
    std::ofstream(path) << text;
    return path;
  }
  bool load(const std::string& text, std::string& error) {
    SceneFileSource source(dir.string(), registry);
    bool ok = source.buildFile(write(text), rt, error);
    // A failed build is not committed, so the error tests can see whether the source itself
    // cleared what it had staged.
    if (ok) rt.commitStaged(3);
    return ok;
  }

  // A fresh folder per test, removed with the fixture (a parameterised test's name holds a
  // slash, so a folder named after it would leave its parent behind).
  test::TempDir tmp;
  // Initialised from tmp, so it must stay declared after it.
  std::filesystem::path dir{tmp.path()};
  ScriptRegistry registry;
  PersistentStore store;
  Runtime rt{store};
};

// Covers a hidden parent, a component with a value, a reference by object name, a whole number for
// a float field and a null reference.
const char* kGood = R"({"objects": [
  {"name": "Panel", "active": false},
  {"name": "Label", "parent": "Panel", "position": [1, 2, 3], "components": {"TextLabel": {"text": "hi"}}},
  {"name": "Clock", "scripts": [{"type": "sureManager", "fields": {"sure": 5, "finalPanel": "Panel", "MiniMap": null}}]}
]})";

TEST_F(SceneFileTest, GoodSceneLoadsFieldsAndReferences) {
  std::string error;
  ASSERT_TRUE(load(kGood, error)) << error;
  SceneObject panel = rt.graph().find("Panel");
  SceneObject label = rt.graph().find("Label");
  EXPECT_FALSE(panel.activeSelf());
  EXPECT_EQ(label.parent(), panel);
  // Label has no "active" key of its own: it is hidden only through Panel.
  EXPECT_FALSE(label.activeInHierarchy());
  EXPECT_EQ(label.get<TextLabel>()->text(), "hi");
  auto* s = rt.graph().find("Clock").get<sureManager>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->sure, 5.0f);
  EXPECT_EQ(s->finalPanel, panel);
  // A null in the file loads as an absent object, not as an error.
  EXPECT_FALSE(s->MiniMap.present());
}

// One bad scene. Each string in mentions must occur somewhere in the message, so the wording
// between them stays free. what also becomes the test's name.
struct BadCase {
  const char* what;
  const char* text;
  std::vector<std::string> mentions;
  // Makes the test framework print a failing case by its short description instead of its raw
  // bytes.
  friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }
};

class SceneFileErrorTest : public SceneFileTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(SceneFileErrorTest, FailsWithOneMessageNamingFileObjectAndField) {
  std::string error;
  EXPECT_FALSE(load(GetParam().text, error));
  EXPECT_NE(error.find("scene.json"), std::string::npos) << error;
  for (const auto& m : GetParam().mentions) EXPECT_NE(error.find(m), std::string::npos) << error;
  // A line break would mean several errors, or one error spread over lines.
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one message: " << error;
  // Checks both the live objects and the staged ones: a build that failed halfway must have
  // dropped what it staged before the error.
  EXPECT_TRUE(rt.graph().order().empty());  // nothing of a failed load is left
  EXPECT_TRUE(rt.graph().staged().empty());
}

// Most of the misspelt names sit close to a real one, so the message must also suggest it. The
// missing reference points at "Final Game", which is listed later in the file, so suggestions must
// draw on the whole file. In the parent loop the error is expected at B, whose parent A already
// leads back to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneFileErrorTest,
    ::testing::Values(
        BadCase{
            "misspelt field",
            R"({"objects": [{"name": "M", "scripts": [{"type": "driftManager", "fields": {"driftScor": null}}]}]})",
            {"object \"M\"", "field \"driftScor\"", "did you mean \"driftScore\""}},
        BadCase{"unknown script",
                R"({"objects": [{"name": "M", "scripts": [{"type": "lapSystem"}]}]})",
                {"object \"M\"", "unknown script \"lapSystem\"", "did you mean \"lapsystem\""}},
        BadCase{
            "missing reference",
            R"({"objects": [{"name": "M", "scripts": [{"type": "sureManager", "fields": {"finalPanel": "Final Gme"}}]}, {"name": "Final Game"}]})",
            {"object \"M\"", "field \"finalPanel\"", "no object named \"Final Gme\"",
             "did you mean \"Final Game\""}},
        BadCase{
            "ambiguous reference",
            R"({"objects": [{"name": "M", "scripts": [{"type": "sureManager", "fields": {"SURE": "X"}}]}, {"name": "X"}, {"name": "X"}]})",
            {"field \"SURE\"", "\"X\" is used by 2 objects"}},
        BadCase{
            "wrong value type",
            R"({"objects": [{"name": "M", "scripts": [{"type": "sureManager", "fields": {"sure": "soon"}}]}]})",
            {"field \"sure\"", "expected a number"}},
        BadCase{
            "fraction for an integer",
            R"({"objects": [{"name": "M", "scripts": [{"type": "lapsystem", "fields": {"lap": 1.5}}]}]})",
            {"field \"lap\"", "32-bit integer"}},
        BadCase{
            "component of the wrong kind",
            R"({"objects": [{"name": "L"}, {"name": "M", "scripts": [{"type": "driftManager", "fields": {"driftScore": {"object": "L", "component": "TextLabel"}}}]}]})",
            {"field \"driftScore\"", "\"L\" carries no TextLabel"}},
        BadCase{"unknown component",
                R"({"objects": [{"name": "L", "components": {"TextLable": {}}}]})",
                {"object \"L\"", "components.TextLable", "did you mean \"TextLabel\""}},
        BadCase{"unknown object key",
                R"({"objects": [{"name": "L", "postion": [0, 0, 0]}]})",
                {"object \"L\"", "field \"postion\"", "did you mean \"position\""}},
        BadCase{"parent loop",
                R"({"objects": [{"name": "A", "parent": "B"}, {"name": "B", "parent": "A"}]})",
                {"object \"B\"", "field \"parent\"", "loops"}},
        BadCase{"not JSON", R"({"objects": [)", {"not valid JSON"}}),
    [](const ::testing::TestParamInfo<BadCase>& info) {
      // Test names may hold only letters, digits and underscores, so spaces are replaced; a new
      // case's description must use no other punctuation and must stay unique.
      std::string name = info.param.what;
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

}  // namespace
}  // namespace drift

namespace drift {
namespace {

TEST_F(SceneFileTest, LibraryReferencesResolveByNameAndUnknownNamesFail) {
  // Puts the two names in the runtime's library before the load, since the scene can refer only to
  // entries that exist. A null in the list of textures is accepted.
  rt.materials().texture("Red");
  rt.materials().material("Body0");
  std::string error;
  ASSERT_TRUE(load(R"({"objects": [{"name": "G", "scripts": [{"type": "carpaintsystem",
      "fields": {"textures": ["Red", null], "GTRmat": "Body0"}}]}]})",
                   error))
      << error;
  // Loaded into the same runtime as the good scene. "Blue" was never added to the library, and the
  // message must name the object, the script and the field.
  EXPECT_FALSE(load(R"({"objects": [{"name": "G", "scripts": [{"type": "carpaintsystem",
      "fields": {"textures": ["Blue"]}}]}]})",
                    error));
  EXPECT_NE(
      error.find(
          "object \"G\", script carpaintsystem, field \"textures\": no texture named \"Blue\""),
      std::string::npos)
      << error;
}

}  // namespace
}  // namespace drift

namespace drift {
namespace {

TEST_F(SceneFileTest, ButtonsCallTheirOperationAndBadOnesFailToLoad) {
  std::string error;
  ASSERT_TRUE(load(R"({"objects": [
    {"name": "Back", "components": {"UIRect": {"anchor": [1, 0], "pivot": [1, 0], "size": [160, 60]},
      "Image": {"color": [0, 0, 0, 0.5]},
      "Button": {"target": "Clock", "script": "sureManager", "op": "GoBack"}}},
    {"name": "Clock", "scripts": [{"type": "sureManager"}]}]})",
                   error))
      << error;
  // Back names Clock as its target although Clock comes after it in the file, so targets must be
  // resolved without regard to order.
  auto* button = rt.graph().find("Back").get<UIButton>();
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->press());
  // The rectangle sits in the top-right corner, scaled for an 1440-pixel-high screen.
  Rect r = rt.graph().find("Back").get<UIRect>()->screenRect(2560, 1440);
  // The short side of 1440 gives a scale of 2, so the 160 wide button becomes 320. Its pivot is
  // its own right edge, set on the screen's right edge: x = 2560 - 320 = 2240.
  EXPECT_FLOAT_EQ(r.x, 2560 - 320);
  EXPECT_FLOAT_EQ(r.y, 0);
  EXPECT_FLOAT_EQ(r.width, 320);

  // Back carries no sureManager here, yet the message expected is about the misspelt op, with the
  // nearest operation of that script type as the suggestion.
  EXPECT_FALSE(load(R"({"objects": [{"name": "Back", "components": {"Button":
    {"target": "Back", "script": "sureManager", "op": "GoBak"}}}]})",
                    error));
  EXPECT_NE(error.find("components.Button.op"), std::string::npos) << error;
  EXPECT_NE(error.find("did you mean \"GoBack\""), std::string::npos) << error;
}

// A portrait placement takes the landscape anchor, pivot, offset and size it does not give, and
// applies only on a screen taller than wide; the scale follows the short side either way.
TEST_F(SceneFileTest, APortraitPlacementFillsInFromTheLandscapeOne) {
  std::string error;
  ASSERT_TRUE(load(R"({"objects": [
    {"name": "Plain", "components": {"UIRect": {"anchor": [1, 0], "pivot": [1, 0], "size": [160, 60]}}},
    {"name": "Turned", "components": {"UIRect": {"anchor": [1, 0], "pivot": [1, 0], "size": [160, 60],
      "portraitOffset": [0, 100]}}}]})",
                   error))
      << error;
  struct Case {
    const char* object;
    int width, height;
    Rect rect;
  };
  // The scale is the short side over 720, and x is the screen width less the scaled width. At
  // 1080x1920 it is 1.5: size 240 by 90, x = 1080 - 240 = 840, and the portrait offset of 100
  // becomes y = 150. Plain gives no portrait values, so it keeps to the top-right corner both
  // ways, while Turned moves down only when the screen is taller than wide.
  const Case cases[] = {
      {"Plain", 1280, 720, {1120, 0, 160, 60}},    {"Plain", 720, 1280, {560, 0, 160, 60}},
      {"Turned", 1280, 720, {1120, 0, 160, 60}},   {"Turned", 720, 1280, {560, 100, 160, 60}},
      {"Turned", 1080, 1920, {840, 150, 240, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.object << " " << c.width << "x" << c.height);
    // The screen size is passed in on each call, so one loaded scene serves landscape and portrait
    // alike.
    const Rect r = rt.graph().find(c.object).get<UIRect>()->screenRect(c.width, c.height);
    EXPECT_FLOAT_EQ(r.x, c.rect.x);
    EXPECT_FLOAT_EQ(r.y, c.rect.y);
    EXPECT_FLOAT_EQ(r.width, c.rect.width);
    EXPECT_FLOAT_EQ(r.height, c.rect.height);
  }
}

}  // namespace
}  // namespace drift
