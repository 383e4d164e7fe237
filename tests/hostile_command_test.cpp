// Hostile options and store paths end with a clear message and the command-line status, and
// leave every file that is not the game's own as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/report.h"
#include "core/persistent_store.h"
#include "core/runtime.h"
#include "support/run_drift.h"

namespace drift {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::runDrift;
using test::TempDir;

// Gives the entry names directly inside a folder, not those in its subfolders. A set makes two
// listings comparable, as directory iteration has no fixed order.
std::set<std::string> namesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// Each case must stop with status 2, name the option at fault and print no report.
TEST(HostileCommandTest, NumbersOutOfRangeExitTwoNamingTheOption) {
  struct Case {
    std::string args, mentions;
  };
  // Beside plain range errors, the table has values that slip past simple checks: nan compares
  // false with everything, 1e400 overflows a double, and 0x10 and 420dpi start with valid digits.
  // A million seconds at 0.000001 s a frame would be 10^12 frames, though neither value is refused
  // by itself; the pair comes in both orders so that the result cannot depend on which option is
  // read first.
  const std::vector<Case> cases = {
      {"--headless --dt 1e-300 --seconds 1", "--dt"},  // a double above 0, a float of 0
      {"--headless --dt 1e-7 --frames 1", "--dt"},
      {"--headless --dt -0.01 --frames 1", "--dt"},
      {"--headless --dt nan --frames 1", "--dt"},
      {"--headless --dt inf --frames 1", "--dt"},
      {"--headless --dt 1e400 --frames 1", "--dt"},
      {"--headless --dt 2 --frames 1", "--dt"},
      {"--headless --dt 0x10 --frames 1", "--dt"},
      {"--headless --frames 1000000001", "--frames"},
      {"--headless --frames 99999999999999999999999", "--frames"},
      {"--headless --frames 1.5", "--frames"},
      {"--headless --seconds 1e300", "--seconds"},
      {"--headless --seconds nan", "--seconds"},
      {"--headless --seconds -1", "--seconds"},
      {"--headless --seconds 1e6 --dt 0.000001", "--seconds at this --dt"},
      {"--headless --dt 0.000001 --seconds 1e6", "--seconds at this --dt"},
      {"--size 0x720", "--size"},
      {"--size 1280x99999", "--size"},
      {"--size 1280x-720", "--size"},
      {"--size x", "--size"},
      {"--headless --ppi 0 --frames 1", "--ppi"},
      {"--headless --ppi 49 --frames 1", "--ppi"},
      {"--headless --ppi 1001 --frames 1", "--ppi"},
      {"--headless --ppi nan --frames 1", "--ppi"},
      {"--headless --ppi 420dpi --frames 1", "--ppi"},
      {"--headless --frames 1 --ppi", "--ppi needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    auto r = runDrift(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

// The kind of thing at a path and its inode, which a rename or a replacement would change.
std::pair<fs::file_type, ino_t> identity(const fs::path& path) {
  // The struct keyword is needed because a function named stat hides the type.
  struct stat info {};
  // lstat looks at a link itself and does not follow it, so a link replaced by a file shows as a
  // change. A missing path gives its own value, so a deleted store shows too.
  if (::lstat(path.c_str(), &info) != 0) return {fs::file_type::not_found, 0};
  return {fs::symlink_status(path).type(), info.st_ino};
}

TEST(HostileCommandTest, StorePathsThatAreNotStoreFilesExitTwoTouchingNothing) {
  struct Case {
    std::string name, mentions;
    // Puts the odd thing at the store path, inside a fresh temporary folder for each case.
    std::function<void(const fs::path&)> make;
  };
  const std::vector<Case> cases = {
      {"folder", "a folder",
       [](const fs::path& p) {
         fs::create_directory(p);
         std::ofstream(p / "inside") << "kept";
       }},
      {"named pipe", "a named pipe",
       [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"link to the null device", "a device",
       [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
  };
  for (const Case& c : cases) {
#ifdef __EMSCRIPTEN__
    // node's file emulation shows pipes and devices as plain files; a browser has none.
    if (c.name != "folder") continue;
#endif
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path store = dir.file("store");
    c.make(store);
    // Both snapshots are taken after make and before the run. The identity shows a store replaced
    // or removed; the names show a temporary file or set-aside copy left beside it.
    const auto before = identity(store);
    const std::set<std::string> names = namesIn(dir.path());
    auto r = runDrift("--headless --scene 3 --frames 2 --report json --store " + store.string());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--store: store file " + store.string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(identity(store), before);
    EXPECT_EQ(namesIn(dir.path()), names);
    // The link's own status is asked for, so only the folder case gets here, and its one file must
    // still be the only one.
    if (fs::is_directory(fs::symlink_status(store))) {
      EXPECT_EQ(namesIn(store), std::set<std::string>{"inside"});
    }
    // A save that followed the link and renamed a file over its target could have replaced the
    // device itself.
    EXPECT_EQ(fs::status(std::string("/dev/null")).type(), fs::file_type::character);
  }
}

// Points XDG_DATA_HOME at a folder for as long as the object lives, then puts the old state back,
// so later tests in this process see the environment they started with.
class DataHome {
 public:
  explicit DataHome(const std::string& value) {
    // The value is copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("XDG_DATA_HOME")) old_ = old;
    ::setenv("XDG_DATA_HOME", value.c_str(), 1);
  }
  ~DataHome() {
    if (old_)
      ::setenv("XDG_DATA_HOME", old_->c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
  }

 private:
  // Empty means the variable was not set, which differs from set to an empty string: the first is
  // undone by unsetenv, the second by setenv.
  std::optional<std::string> old_;
};

TEST(HostileCommandTest, UnusableDefaultStorePlaysWithoutSavingAndSaysSoOnce) {
  TempDir dir;
  const fs::path store = fs::path(dir.path()) / "drift" / "store";
  // Makes the store path itself a folder, where the game would look for its file when no --store
  // is given.
  fs::create_directories(store);
  // Declared after dir, so the variable is restored before the temporary folder goes.
  DataHome home(dir.path());
  // The autopilot finishes the track, so there is a best score the game would save.
  auto r = runDrift("--headless --scene 3 --autopilot --report json");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string said = "store file " + store.string() + " cannot be used (a folder)";
  const std::size_t at = r.err.find(said);
  EXPECT_NE(at, std::string::npos) << r.err;
  // Searching again from just past the first match proves that the message is not repeated.
  EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("playing without saving"), std::string::npos) << r.err;
  // The score still counts in memory and reaches the report; the checks below show that none of it
  // reached the disk.
  EXPECT_GT(json::parse(r.out)["store"]["highscore"].get<int>(), 0);
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(store)));
  EXPECT_TRUE(fs::is_empty(store));
  EXPECT_EQ(namesIn(store.parent_path()), std::set<std::string>{"store"});
}

TEST(HostileCommandTest, StoreKeyThatIsNotUtf8IsKeptAsideAndTheReportStillPrints) {
  TempDir dir;
  // The doubled backslashes write the escapes as plain text, so the file is ASCII and the bad
  // bytes 0xFF 0xFE appear only once the loader decodes the key.
  std::ofstream(dir.file("store"), std::ios::binary) << "drift-store 1\n\\xFF\\xFE=5\nend 1\n";
  auto r = runDrift("--headless --scene 3 --frames 2 --report json --store " + dir.file("store"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(
      r.err.find(dir.file("store") + " could not be read (line 2 has a key that is not UTF-8"),
      std::string::npos)
      << r.err;
  EXPECT_TRUE(json::parse(r.out)["store"].empty());
  // The file was renamed, not copied: the set-aside name is the only one left, and no new store
  // was written in its place.
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"store.corrupt-1"});
}

TEST(HostileCommandTest, ReportReplacesBytesThatAreNotUtf8) {
  PersistentStore store;
  store.setInt("ok", 1);
  store.setInt("bad\xff", 2);
  Runtime rt(store);
  const json report = json::parse(buildReport(rt, nullptr));
  EXPECT_EQ(report["store"]["ok"], 1);
  // The lone 0xFF becomes U+FFFD, whose UTF-8 form is EF BF BD. json::parse refuses invalid UTF-8,
  // so a byte passed through unchanged would already fail above.
  EXPECT_EQ(report["store"]["bad\xef\xbf\xbd"], 2);
}

TEST(HostileCommandTest, HeadlessTimelineWithoutALengthEndsAtItsLastFrame) {
  TempDir dir;
  std::ofstream(dir.file("go.jsonl")) << R"({"frame": 3, "drive": {"throttle": 1}})"
                                      << "\n"
                                      << R"({"frame": 40, "drive": {"throttle": 0}})"
                                      << "\n";
  auto r = runDrift("--headless --scene 3 --report json --input " + dir.file("go.jsonl") +
                    " --store " + dir.file("s"));
  ASSERT_EQ(r.status, 0) << r.err;
  // Frames count from 0, so an event on frame 40 needs frames 0 to 40 to run, which makes 41.
  EXPECT_EQ(json::parse(r.out)["frames"], 41);
}

}  // namespace
}  // namespace drift
