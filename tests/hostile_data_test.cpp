// Hostile data files: each loader refuses them with one short line naming the file (and the
// line, object and field where there is one), and the game exits 3 on them; none aborts, hangs
// or grows without bound.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/script_catalog.h"
#include "core/runtime.h"
#include "platform/cardata/car_data.h"
#include "platform/scenefile/input_timeline.h"
#include "platform/scenefile/scene_file_source.h"
#include "support/run_drift.h"

namespace drift {
namespace {

using test::TempDir;

// Picks the loader that gets a case's text. A new value needs its own branch in read(), because a
// case that reaches no loader leaves ok true and fails there.
enum class Reader { Scene, Library, BuildList, Car, Timeline };

// One refused input. The text is a std::string and not a C string because some cases carry a NUL
// byte in the middle, and everything after it has to reach the file too.
struct Hostile {
  const char* what;
  Reader reader;
  std::string text;
  // Pieces of the message, each of which must occur somewhere in it. Their order is not checked,
  // so the wording around them may change freely.
  std::vector<std::string> mentions;
  // GoogleTest finds this by argument-dependent lookup and prints the short label for a failed
  // case. Without it the report would fall back on a generic dump of the struct.
  friend void PrintTo(const Hostile& c, std::ostream* os) { *os << c.what; }
};

// A plain square, 40 by 40 in x and z at height 0. It keeps the road itself ordinary, so that in a
// case built by track() the appended setting is what gets refused.
const std::string kLoop = R"([[0, 0, 0], [40, 0, 0], [40, 0, 40], [0, 0, 40]])";

// Pastes settings straight after the control points, still inside the Track object, so a non-empty
// value must begin with a comma. For example, `, "barrierHeight": 1e30` becomes a second key of
// Track, and the closing brackets then end Track, components, the object, the list and the root in
// turn.
std::string track(const std::string& settings) {
  return R"({"objects": [{"name": "Road", "components": {"Track": {"controlPoints": )" + kLoop +
         settings + "}}}]}";
}

// Gives well-formed JSON whose depth is its only oddity: nested(3) is [[[]]]. A depth of 0 gives
// an empty string, which is no JSON value.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// GoogleTest makes a new fixture for each case, so every case starts with its own folder, registry
// and runtime, and no file or object of an earlier case can affect the message.
class HostileDataTest : public ::testing::TestWithParam<Hostile> {
 protected:
  // The script types have to be registered before anything is read. The case with a sureManager
  // field must get as far as the field's value, and would otherwise stop at an unknown script
  // type.
  HostileDataTest() { registerGameScripts(registry); }

  // Writes the case where its reader looks and reads it; returns the path messages must name.
  std::string read(const Hostile& c, std::string& error) {
    const std::string assets = tmp.path();
    // An ofstream does not create folders. Without this one build.json would never be written, and
    // the build list would be refused for being absent instead of for what it holds.
    std::filesystem::create_directories(assets + "/scenes");
    SceneFileSource source(assets, registry);
    // The stream is a temporary, so it is flushed and closed at the end of its statement, before
    // the loader opens the file. Binary mode and the std::string insertion keep the bytes as
    // given, NUL included. Returning the path lets the call sit inside the loader's argument list.
    auto write = [&](const std::string& path) {
      std::ofstream(path, std::ios::binary) << c.text;
      return path;
    };
    std::string path;
    // Starts as true so that only a loader's own refusal can satisfy the check at the end.
    bool ok = true;
    switch (c.reader) {
      case Reader::Scene:
        // The assignment inside the argument both hands the path to the loader and keeps it for
        // the caller, which expects the message to start with exactly this string.
        ok = source.buildFile(path = write(tmp.file("scene.json")), rt, error);
        break;
      case Reader::Library:
        // loadLibrary takes no path: it looks under the assets folder that source was built with.
        // The file therefore needs this name and place, and path only repeats it for the check of
        // the message.
        path = write(tmp.file("library.json"));
        ok = source.loadLibrary(rt.materials(), error);
        break;
      case Reader::BuildList:
        // As with the library, the loader finds the list by itself, here in the scenes folder made
        // above.
        path = write(assets + "/scenes/build.json");
        ok = source.loadBuildList(error);
        break;
      case Reader::Car: {
        CarParams p;
        ok = loadCarParams(path = write(tmp.file("car.json")), p, error);
        break;
      }
      case Reader::Timeline: {
        InputTimeline timeline;
        // The name matters: the timeline cases look for "bad.jsonl:1:", the file name followed by
        // the number of the line at fault.
        ok = timeline.load(path = write(tmp.file("bad.jsonl")), registry, error);
        break;
      }
    }
    // A non-fatal check, since GoogleTest's ASSERT macros need a function that returns void. The
    // test body still runs and shows what message, if any, came with the wrong result.
    EXPECT_FALSE(ok);
    return path;
  }

  TempDir tmp;
  ScriptRegistry registry;
  PersistentStore store;
  // Built from store, so it must be declared after it: members are constructed in this order and
  // destroyed in reverse, which lets the store outlive the runtime.
  Runtime rt{store};
};

TEST_P(HostileDataTest, IsRefusedWithOneShortLineNamingTheFileAndField) {
  std::string error;
  std::string path = read(GetParam(), error);
  // With a start position of 0, rfind can match only at index 0, so this asks whether the message
  // begins with the path. A path found later in the text gives npos and fails.
  EXPECT_EQ(error.rfind(path, 0), 0u) << error;
  for (const auto& m : GetParam().mentions) EXPECT_NE(error.find(m), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  // Bad values are quoted as excerpts, never whole.
  EXPECT_LT(error.size(), path.size() + 400) << error;
}

// 1e400 is past the largest double, about 1.8e308, so parsing fails; 1e39 parses but is past the
// largest float, about 3.4e38, and fails at its field. The long road's corners lie 18000 apart,
// about 72000 round, which at a spacing of 0.1 needs some 720000 samples against the 100000 named.
// Texts with a NUL give their length, as a C string would end there: 26 bytes, the NUL and 12 more
// make 39. The build list is padded with 131072 spaces, legal in JSON, so only its size is wrong.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileDataTest,
    ::testing::Values(
        // Exceptions of the JSON library.
        Hostile{"a number beyond double range",
                Reader::Scene,
                R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})",
                {"not valid JSON", "1e400"}},
        Hostile{"a number beyond double range in car data",
                Reader::Car,
                R"({"name": "Vell", "body": {"mass": 1e400}})",
                {"not valid JSON", "1e400"}},
        Hostile{"a number beyond double range in a timeline",
                Reader::Timeline,
                R"({"frame":0,"drive":{"throttle":1e400}})",
                {"bad.jsonl:1:", "1e400"}},
        // Numbers that overflow a float.
        Hostile{
            "a float field beyond float range",
            Reader::Scene,
            R"({"objects": [{"name": "C", "scripts": [{"type": "sureManager", "fields": {"sure": 1e39}}]}]})",
            {"object \"C\"", "field \"sure\"", "1e+39"}},
        Hostile{"a car field beyond float range",
                Reader::Car,
                R"({"name": "Vell", "body": {"mass": 1e39}})",
                {"field \"body.mass\"", "does not fit a float"}},
        Hostile{"a drive value beyond float range",
                Reader::Timeline,
                R"({"frame":0,"drive":{"throttle":1e39}})",
                {"bad.jsonl:1:", "\"throttle\" is beyond float range"}},
        // Sizes, counts and spacings out of their ranges.
        Hostile{"a huge road width",
                Reader::Scene,
                track(R"(, "roadWidth": 1e30)"),
                {"object \"Road\"", "field \"components.Track.roadWidth\"", "out of range"}},
        Hostile{"a huge barrier",
                Reader::Scene,
                track(R"(, "barrierHeight": 1e30)"),
                {"field \"components.Track.barrierHeight\"", "out of range"}},
        // A place's look: names from short lists, props of a fixed shape.
        Hostile{"an unknown ground",
                Reader::Scene,
                R"({"objects": [{"name": "P", "components": {"Scenery": {"ground": "gras"}}}]})",
                {"object \"P\"", "components.Scenery.ground", "\"gras\"", "grass"}},
        Hostile{"an unknown sky",
                Reader::Scene,
                R"({"objects": [{"name": "P", "components": {"Scenery": {"sky": "night"}}}]})",
                {"components.Scenery.sky", "\"night\""}},
        Hostile{
            "an unknown prop",
            Reader::Scene,
            R"({"objects": [{"name": "P", "components": {"Scenery": {"props": [["tre", 0, 0, 0, 0, 1]]}}}]})",
            {"components.Scenery.props", "\"tre\"", "tree"}},
        Hostile{
            "a prop of the wrong shape",
            Reader::Scene,
            R"({"objects": [{"name": "P", "components": {"Scenery": {"props": [["tree", 0, 0]]}}}]})",
            {"field \"components.Scenery.props\"", "[kind, x, y, z, heading, scale]"}},
        Hostile{
            "a prop of no size",
            Reader::Scene,
            R"({"objects": [{"name": "P", "components": {"Scenery": {"props": [["cone", 0, 0, 0, 0, 0]]}}}]})",
            {"field \"components.Scenery.props\"", "scale in (0, 100]"}},
        Hostile{
            "a prop far beyond the world",
            Reader::Scene,
            R"({"objects": [{"name": "P", "components": {"Scenery": {"props": [["cone", 1e9, 0, 0, 0, 1]]}}}]})",
            {"field \"components.Scenery.props\"", "within 10000"}},
        Hostile{"a tiny sample spacing",
                Reader::Scene,
                track(R"(, "sampleSpacing": 1e-5)"),
                {"field \"components.Track.sampleSpacing\"", "out of range"}},
        Hostile{
            "a control point far away",
            Reader::Scene,
            R"({"objects": [{"name": "Road", "components": {"Track": {"controlPoints": [[0, 0, 0], [1e30, 0, 0], [1, 0, 1], [0, 0, 1]]}}}]})",
            {"field \"components.Track.controlPoints\""}},
        Hostile{
            "a road too long for its spacing",
            Reader::Scene,
            R"({"objects": [{"name": "Road", "components": {"Track": {"controlPoints": [[-9000, 0, -9000], [9000, 0, -9000], [9000, 0, 9000], [-9000, 0, 9000]], "sampleSpacing": 0.1}}}]})",
            {"field \"components.Track.sampleSpacing\"", "100000 samples"}},
        Hostile{"a huge scale",
                Reader::Scene,
                R"({"objects": [{"name": "A", "scale": [1e30, 1, 1]}]})",
                {"object \"A\"", "field \"scale\"", "within"}},
        Hostile{
            "a huge collider",
            Reader::Scene,
            R"({"objects": [{"name": "A", "components": {"Collider": {"size": [1e30, 1, 1]}}}]})",
            {"field \"components.Collider.size\"", "out of range"}},
        Hostile{"a step at a huge frame",
                Reader::Timeline,
                R"({"frame": 4000000000000000000, "step": 0.016})",
                {"bad.jsonl:1:", "step"}},
        // Nesting, duplicates, NUL bytes, long values.
        Hostile{"deep nesting in a library",
                Reader::Library,
                R"({"textures": {"a": {"color": )" + nested(200000) + "}}}",
                {"nested deeper"}},
        Hostile{"deep nesting in a scene", Reader::Scene, nested(100), {"nested deeper"}},
        Hostile{"deep nesting in a timeline line",
                Reader::Timeline,
                R"({"frame": 0, "axes": )" + nested(50) + "}",
                {"bad.jsonl:1:", "nested deeper"}},
        Hostile{"a key given twice",
                Reader::Scene,
                R"({"objects": [{"name": "A", "name": "B"}]})",
                {"\"name\" appears twice"}},
        Hostile{"a key given twice in car data",
                Reader::Car,
                R"({"name": "Vell", "body": {"mass": 1100, "mass": 1200}})",
                {"\"mass\" appears twice"}},
        Hostile{"a key given twice on a timeline line",
                Reader::Timeline,
                R"({"frame": 0, "frame": 9, "back": true})",
                {"bad.jsonl:1:", "\"frame\""}},
        Hostile{"a NUL byte in a timeline line",
                Reader::Timeline,
                std::string("{\"frame\": 0, \"back\": true}\0{\"frame\": 1}", 39),
                {"bad.jsonl:1:", "NUL"}},
        Hostile{"a NUL byte in a scene",
                Reader::Scene,
                std::string("{\"objects\": []}\0junk", 20),
                {"NUL"}},
        Hostile{"a long name",
                Reader::Scene,
                R"({"objects": [{"name": "A", "parent": ")" + std::string(1 << 20, 'x') + "\"}]}",
                {"object \"A\"", "field \"parent\"", "..."}},
        Hostile{"a long key",
                Reader::Car,
                R"({"name": "Vell", "tire": {")" + std::string(1 << 16, 'k') + "\": 1}}",
                {"car \"Vell\"", "..."}},
        // Lists and paths.
        Hostile{"an unknown key in the build list",
                Reader::BuildList,
                R"({"scenes": ["garage.json"], "scene": []})",
                {"unknown key \"scene\""}},
        Hostile{"a build list larger than its cap",
                Reader::BuildList,
                R"({"scenes": [)" + std::string(1 << 17, ' ') + "]}",
                {"larger than"}},
        Hostile{"a texture path that leaves the assets",
                Reader::Library,
                R"({"textures": {"a": {"file": "textures/../../secret.png"}}})",
                {"object \"texture a\"", "field \"file\"", "without \"..\""}},
        Hostile{"an absolute texture path",
                Reader::Library,
                R"({"textures": {"a": {"file": "/textures/a.png"}}})",
                {"object \"texture a\"", "field \"file\"", "relative path"}}));

// Uses two paths that exist but are not regular files, and gives each to both the timeline and the
// car loader. The whole message is compared, so it must hold the path and the reason with no line
// number, as no line was reached.
TEST(HostileFileTest, SpecialFilesAreRefusedWithoutBeingRead) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "node's file system emulation shows a FIFO as a regular file; browsers have none";
#endif
  TempDir tmp;
  ScriptRegistry registry;
  registerGameScripts(registry);
  // Fatal on failure, because without the FIFO the loop would only test a path that does not
  // exist. The mode gives the owner read and write access, so permissions are not what stops the
  // loaders.
  ASSERT_EQ(::mkfifo(tmp.file("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(tmp.file("folder"));
  for (std::string path : {tmp.file("fifo"), tmp.file("folder")}) {
    InputTimeline timeline;
    std::string error;
    EXPECT_FALSE(timeline.load(path, registry, error));  // would block on the FIFO if opened
    EXPECT_EQ(error, path + ": not a regular file");
    CarParams p;
    EXPECT_FALSE(loadCarParams(path, p, error));
    EXPECT_EQ(error, path + ": not a regular file");
  }
}

// The same faults as the game meets them: exit 3 and the message on standard error.
TEST(HostileFileTest, TheGameExitsThreeNamingFileAndField) {
  TempDir tmp;
  // The option decides how the file is handed over: as the scene to open, or as the input timeline
  // of an ordinary scene.
  struct Run {
    std::string file, text, option, mentions;
  } runs[] = {
      {"scene.json", track(R"(, "roadWidth": 1e30)"), "--scene", "components.Track.roadWidth"},
      {"deep.json", nested(300000), "--scene", "nested deeper"},
      {"big.jsonl", R"({"frame":0,"drive":{"throttle":1e400}})", "--input", "big.jsonl:1:"},
      {"step.jsonl", R"({"frame": 4000000000000000000, "step": 0.016})", "--input",
       "step.jsonl:1: step"},
  };
  for (const Run& r : runs) {
    std::ofstream(tmp.file(r.file), std::ios::binary) << r.text << "\n";
    // Only one input of a run is hostile. A timeline row plays on scene 3, while a scene row
    // passes no timeline, so the exit status can be put down to the row's own file.
    std::string scene = r.option == "--scene" ? tmp.file(r.file) : "3";
    std::string input = r.option == "--input" ? " --input " + tmp.file(r.file) : "";
    // The frame limit ends the run even if the file were accepted, so a missed refusal shows as a
    // wrong status and not as a hang. The store goes into the temporary folder, away from any real
    // one.
    auto result = test::runDrift("--headless --frames 2 --scene " + scene + input + " --store " +
                                 tmp.file("store"));
    // The run's standard error is attached, since a bare status would not tell a wrong refusal
    // from a crash.
    EXPECT_EQ(result.status, 3) << r.file << ": " << result.err;
    EXPECT_NE(result.err.find(r.mentions), std::string::npos) << result.err;
  }
}

// --check reads every texture file the library names.
TEST(HostileFileTest, CheckNamesAMissingTextureFile) {
  TempDir tmp;
  const std::string assets = tmp.file("assets");
  // Works on a full copy, because the next step deletes a texture and the other tests share the
  // original folder.
  std::filesystem::copy(DRIFT_TEST_ASSETS, assets, std::filesystem::copy_options::recursive);
  std::filesystem::remove(assets + "/textures/paint/body0.png");
  // The program started by runDrift takes its assets folder from this variable. It is unset
  // straight after the run so that later tests in this process do not start theirs on the damaged
  // copy.
  setenv("DRIFT_ASSETS", assets.c_str(), 1);
  auto r = test::runDrift("--check");
  unsetenv("DRIFT_ASSETS");
  EXPECT_EQ(r.status, 3) << r.err;
  // Stops after the word texture on purpose: the name the library gives this texture is left open,
  // while the next check pins the field and the full path.
  EXPECT_NE(r.err.find("library.json: object \"texture "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("field \"file\": " + assets + "/textures/paint/body0.png: cannot be read"),
            std::string::npos)
      << r.err;
}

// A car model that is missing or broken fails the check, whatever scene would show it: exit 3,
// naming the file and what is wrong with it. (A run reads a model when a scene in the window
// first shows its car: car_model_screen_test.)
TEST(HostileFileTest, TheCheckExitsThreeNamingAMissingOrBrokenCarModel) {
  // Covers two ways for a model to fail: a null bytes pointer leaves the file deleted, and any
  // other value replaces its contents with text that is no model.
  struct Case {
    const char* model;
    const char* bytes;  // null: the file is gone
    const char* says;
  } cases[] = {
      {"car05.glb", nullptr, "cannot be read"},
      {"car12.glb", "glTF but not really", "car12.glb: "},
  };
  for (const Case& c : cases) {
    // Made anew in each pass, so the second case starts from a complete copy. With a shared folder
    // the missing car05.glb would fail the check there too, and hide whether car12.glb was
    // noticed.
    TempDir tmp;
    const std::string assets = tmp.file("assets");
    std::filesystem::copy(DRIFT_TEST_ASSETS, assets, std::filesystem::copy_options::recursive);
    const std::string model = assets + "/models/" + c.model;
    // Done in both cases; where bytes are given, the next line creates the file again with only
    // those in it.
    std::filesystem::remove(model);
    if (c.bytes) std::ofstream(model, std::ios::binary) << c.bytes;
    setenv("DRIFT_ASSETS", assets.c_str(), 1);
    auto r = test::runDrift("--check");
    unsetenv("DRIFT_ASSETS");
    EXPECT_EQ(r.status, 3) << c.model << ": " << r.err;
    EXPECT_NE(r.err.find(model), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // The scenes themselves still load.
    EXPECT_NE(r.out.find("8 of 8 scenes load"), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace drift
