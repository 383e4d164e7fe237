/*
 * Exercises FileStore against real files and checks both what lands on disk and what a fresh load
 * gives back. The fixture gives each test its own temporary folder, and its helpers write through
 * one FileStore and read through another, so state passes between them only through the file. The
 * tests cover the text format, files moved aside when they cannot be read, saves that fail part
 * way, the saved hook and the default path. The hook and the environment variables are
 * process-wide, so the tests that change them put them back.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "core/persistent_store.h"
#include "platform/store/file_store.h"

namespace drift {
namespace {

namespace fs = std::filesystem;
using Map = PersistentStore::Map;

// A file that cannot be opened gives an empty string, not an error.
std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The parent folder must already exist. The stream closes on return, so the bytes are on disk
// before the caller loads them.
void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::set<std::string> namesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// Goes through setInt, so a store given new values comes back dirty and saveIfDirty will write it.
PersistentStore storeWith(const Map& values) {
  PersistentStore store;
  for (const auto& [key, value] : values) store.setInt(key, value);
  return store;
}

class FileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "drift-store-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name only after this
    // call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(dir_, ec);
  }

  std::string storePath() const { return (dir_ / "store").string(); }

  // An ASSERT here returns from this helper only, and the calling test carries on. An empty map
  // leaves the store clean, so no file is written.
  void save(const std::string& path, const Map& values) {
    PersistentStore store = storeWith(values);
    std::string error;
    ASSERT_TRUE(FileStore(path).saveIfDirty(store, &error)) << error;
  }

  // A missing file also passes these checks and gives an empty map, so a test that needs the file
  // to exist must check its contents too.
  Map loadClean(const std::string& path) {
    PersistentStore store;
    FileStore::LoadResult result = FileStore(path).load(store);
    EXPECT_FALSE(result.keptAside);
    EXPECT_EQ(result.warning, "");
    EXPECT_FALSE(store.dirty());
    return store.values();
  }

  fs::path dir_;
};

TEST_F(FileStoreTest, RoundTripKeepsAwkwardKeysAndExtremeValues) {
  // Several keys imitate the format itself: a raw newline, the separator, an escape sequence, the
  // header and the end line. The backslash key must come back as typed, not with \x41 turned into
  // A. The NUL key needs its explicit length of 8, or it would stop at "nul". The "zero" entry
  // shows that a stored 0 is kept as an entry, although a missing key also reads as 0.
  const Map values = {
      {"best_lap_ms", 61234},
      {"drift_total", -17},
      {"min", std::numeric_limits<std::int32_t>::min()},
      {"max", std::numeric_limits<std::int32_t>::max()},
      {"zero", 0},
      {"with spaces ", 1},
      {"two\nlines", 2},
      {"a=b", 3},
      {"back\\slash\\x41", 4},
      {"", 5},
      {std::string("nul\0byte", 8), 6},
      {"\xff\xfe\t\r", 7},
      {"end 3", 8},
      {"drift-store 1", 9},
  };
  // Saving into a folder that does not exist yet, as on a first launch.
  const std::string path = (dir_ / "saves" / "deep" / "store").string();
  save(path, values);
  EXPECT_EQ(loadClean(path), values);

  // Hand-editable: printable text with one line per entry, and nothing left beside it.
  const std::string bytes = readBytes(path);
  // Bytes from 0x80 up fail either way: a signed char makes them negative, below 0x20, and an
  // unsigned one puts them above 0x7f.
  for (char c : bytes) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << int(c);
  // The two extra lines are the header and the end line, so 14 entries give 16 newlines. A key's
  // newline written unescaped would make it 17.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), long(values.size() + 2));
  EXPECT_EQ(namesIn(dir_ / "saves" / "deep"), std::set<std::string>{"store"});

  // A later save replaces the earlier one.
  PersistentStore store;
  FileStore file(path);
  // A save writes the whole store, so without this load the file would end up with just the two
  // keys set below.
  file.load(store);
  store.setInt("best_lap_ms", 59000);
  store.setInt("new key", 12);
  ASSERT_TRUE(file.saveIfDirty(store));
  EXPECT_FALSE(store.dirty());
  Map expected = values;
  expected["best_lap_ms"] = 59000;
  expected["new key"] = 12;
  EXPECT_EQ(loadClean(path), expected);
}

// The escapes use both upper and lower case hex digits: \x3D is '=' and \x0a is a newline, so the
// second key is "x=y\n". The line "=0" is an empty key with the value 0, and it counts towards the
// 3 on the end line.
TEST_F(FileStoreTest, ReadsAHandWrittenFile) {
  writeBytes(storePath(),
             "drift-store 1\n"
             "best lap=42\n"
             "x\\x3Dy\\x0a=-7\n"
             "=0\n"
             "end 3\n");
  EXPECT_EQ(loadClean(storePath()), (Map{{"best lap", 42}, {"x=y\n", -7}, {"", 0}}));
}

TEST_F(FileStoreTest, MissingFileReadsEmptyAndMissingKeyReadsZero) {
  // The stale entry shows that a load replaces what the store held, even when there is no file to
  // read.
  PersistentStore store = storeWith({{"stale", 3}});
  const fs::path folder = dir_ / "never-saved";
  FileStore::LoadResult result = FileStore((folder / "store").string()).load(store);
  EXPECT_FALSE(result.keptAside);
  EXPECT_EQ(result.warning, "");
  EXPECT_TRUE(store.values().empty());
  EXPECT_EQ(store.getInt("stale"), 0);
  EXPECT_EQ(store.getInt("anything"), 0);
  // Loading must not create the folder; that is left to the first real save.
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(FileStoreTest, UnreadableFileIsKeptAsideAndStoreStartsEmpty) {
  struct Case {
    std::string name;
    std::string bytes;
  };
  // Each entry breaks one rule of the format. The int32 cases are one past either limit. The
  // duplicates come with the end count at 2 and at 1, so they are refused whichever way they are
  // counted, and \x61 is "a", so keys are compared after unescaping. The garbage needs an explicit
  // length because its first byte is NUL.
  std::vector<Case> cases = {
      {"garbage", std::string("\x00\x9f\xffPK\x03\x04 not a store\n", 18)},
      {"wrong header", "hello\na=1\nend 1\n"},
      {"unknown version", "drift-store 2\na=1\nend 1\n"},
      {"line without =", "drift-store 1\njust words\nend 1\n"},
      {"value above int32", "drift-store 1\na=2147483648\nend 1\n"},
      {"value below int32", "drift-store 1\na=-2147483649\nend 1\n"},
      {"value not a number", "drift-store 1\na=12x\nend 1\n"},
      {"empty value", "drift-store 1\na=\nend 1\n"},
      {"padded value", "drift-store 1\na= 1\nend 1\n"},
      {"duplicate key", "drift-store 1\na=1\na=2\nend 2\n"},
      {"duplicate key counted once", "drift-store 1\na=1\na=2\nend 1\n"},
      {"duplicate after unescaping", "drift-store 1\na=1\n\\x61=2\nend 2\n"},
      {"short escape", "drift-store 1\n\\x4=1\nend 1\n"},
      {"unknown escape", "drift-store 1\n\\q=1\nend 1\n"},
      {"count too high", "drift-store 1\na=1\nend 2\n"},
      {"entry after end", "drift-store 1\na=1\nend 1\nb=2\n"},
  };
  // Every way a crash could cut a real file short must be noticed, not read as fewer entries.
  save(storePath(), {{"alpha", 1}, {"beta", -22}, {"gamma", 333}});
  const std::string valid = readBytes(storePath());
  // Starts at 0, because an empty file is corrupt while a missing one is a first launch, and stops
  // one byte short of the whole file, so losing just the last byte must be noticed too.
  for (std::size_t length = 0; length < valid.size(); ++length) {
    cases.push_back({"truncated to " + std::to_string(length), valid.substr(0, length)});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(storePath(), c.bytes);
    PersistentStore store = storeWith({{"stale", 3}});
    FileStore::LoadResult result = FileStore(storePath()).load(store);
    const std::string aside = storePath() + ".corrupt-1";
    EXPECT_TRUE(result.keptAside);
    EXPECT_EQ(result.keptAsidePath, aside);
    // The kept copy's path begins with the store's path, so the trailing space makes sure the
    // store's own path is named as well.
    EXPECT_NE(result.warning.find(storePath() + " "), std::string::npos) << result.warning;
    EXPECT_NE(result.warning.find(aside), std::string::npos) << result.warning;
    EXPECT_TRUE(store.values().empty());
    EXPECT_FALSE(fs::exists(storePath()));
    EXPECT_EQ(readBytes(aside), c.bytes);
    // Frees the name, so the next case is again kept as .corrupt-1 and not .corrupt-2.
    fs::remove(aside);
  }
}

TEST_F(FileStoreTest, LaterCorruptFilesNeverReplaceEarlierKeptCopies) {
  const std::vector<std::string> contents = {"first bad\n", "second bad\n", "third bad\n"};
  for (std::size_t i = 0; i < contents.size(); ++i) {
    writeBytes(storePath(), contents[i]);
    PersistentStore store;
    FileStore::LoadResult result = FileStore(storePath()).load(store);
    EXPECT_EQ(result.keptAsidePath, storePath() + ".corrupt-" + std::to_string(i + 1));
  }
  // Checked after all the loads, so that a later one overwriting an earlier copy would show.
  for (std::size_t i = 0; i < contents.size(); ++i) {
    EXPECT_EQ(readBytes(storePath() + ".corrupt-" + std::to_string(i + 1)), contents[i]);
  }
}

TEST_F(FileStoreTest, SaveCutShortBeforeRenameLeavesTheOldStore) {
  FileStore file(storePath());
  // The flag belongs to this FileStore object; the save() helper makes its own and still writes
  // normally.
  file.failBeforeRenameForTest(true);
  std::string error;

  // Cut short on the very first save: still reads as a first launch.
  PersistentStore first = storeWith({{"a", 1}});
  EXPECT_FALSE(file.saveIfDirty(first, &error));
  EXPECT_TRUE(loadClean(storePath()).empty());

  save(storePath(), {{"a", 1}, {"b", 2}});
  const std::string oldBytes = readBytes(storePath());
  PersistentStore store;
  file.load(store);
  store.setInt("a", 5);
  store.setInt("c", 3);
  EXPECT_FALSE(file.saveIfDirty(store, &error));
  EXPECT_NE(error.find(storePath()), std::string::npos) << error;
  // Staying dirty is what makes the later saveIfDirty write again without another setInt.
  EXPECT_TRUE(store.dirty());
  EXPECT_EQ(readBytes(storePath()), oldBytes);
  EXPECT_EQ(loadClean(storePath()), (Map{{"a", 1}, {"b", 2}}));

  // The next frame retries, and the leftover temporary file does not get in the way.
  file.failBeforeRenameForTest(false);
  ASSERT_TRUE(file.saveIfDirty(store, &error)) << error;
  EXPECT_EQ(loadClean(storePath()), (Map{{"a", 5}, {"b", 2}, {"c", 3}}));
}

TEST_F(FileStoreTest, FailedSaveNamesPathAndReasonAndStaysDirty) {
  // A plain file where a folder should be fails even for root, unlike permission tricks.
  writeBytes(dir_ / "blocker", "not a folder");
  // "sub" would have to be created inside a plain file, which fails with ENOTDIR, the reason
  // looked for in the message below.
  const std::string path = (dir_ / "blocker" / "sub" / "store").string();
  FileStore file(path);
  PersistentStore store = storeWith({{"a", 1}});
  std::string error;
  EXPECT_FALSE(file.saveIfDirty(store, &error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find(std::generic_category().message(ENOTDIR)), std::string::npos) << error;
  EXPECT_TRUE(store.dirty());

  fs::remove(dir_ / "blocker");
  // The same FileStore and store succeed once the obstacle is gone, so a failure leaves nothing
  // behind that blocks a retry.
  ASSERT_TRUE(file.saveIfDirty(store, &error)) << error;
  EXPECT_EQ(loadClean(path), (Map{{"a", 1}}));
}

TEST_F(FileStoreTest, CleanStoreWritesNothing) {
  const fs::path folder = dir_ / "sub";
  PersistentStore empty;
  // True means that nothing failed, not that a file was written.
  EXPECT_TRUE(FileStore((folder / "store").string()).saveIfDirty(empty));
  EXPECT_FALSE(fs::exists(folder));

  save(storePath(), {{"a", 1}, {"b", 2}});
  // The struct keyword is needed because a function is also called stat.
  struct stat before {};
  ASSERT_EQ(::stat(storePath().c_str(), &before), 0);
  const std::string bytes = readBytes(storePath());

  FileStore file(storePath());
  PersistentStore store;
  file.load(store);
  store.setInt("a", 1);  // Same value: nothing changed.
  EXPECT_TRUE(file.saveIfDirty(store));

  // Every real save renames a new file into place, so an unchanged inode means no write.
  struct stat after {};
  ASSERT_EQ(::stat(storePath().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(readBytes(storePath()), bytes);
  EXPECT_EQ(namesIn(dir_), std::set<std::string>{"store"});
}

// At namespace scope so that the hook below can reach it without a capture.
int gSavedCalls = 0;

TEST_F(FileStoreTest, SavedHookRunsAfterEachWrittenSaveOnly) {
  gSavedCalls = 0;
  // The hook is set on the class, so it serves both FileStore objects below.
  FileStore::setSavedHook([] { ++gSavedCalls; });
  writeBytes(dir_ / "blocker", "not a folder");
  FileStore file(storePath()), blocked((dir_ / "blocker" / "store").string());
  PersistentStore store = storeWith({{"a", 1}});
  EXPECT_FALSE(blocked.saveIfDirty(store));
  EXPECT_EQ(gSavedCalls, 0);  // nothing written: nothing to copy
  EXPECT_TRUE(file.saveIfDirty(store));
  EXPECT_EQ(gSavedCalls, 1);
  EXPECT_TRUE(file.saveIfDirty(store));  // clean: no write
  store.setInt("a", 2);
  EXPECT_TRUE(file.saveIfDirty(store));
  // Cleared, or saves in later tests would go on calling it. The checks above are EXPECTs, so a
  // failed one still gets here.
  FileStore::setSavedHook(nullptr);
  EXPECT_EQ(gSavedCalls, 2);
}

// Sets an environment variable for one scope and restores it on destruction. An empty optional
// stands for an unset variable, which differs from one set to "". The name is kept as a bare
// pointer, so it must outlive the object.
class EnvVar {
 public:
  explicit EnvVar(const char* name) : name_(name) {
    // Copied into a string, since a later setenv may invalidate the pointer getenv returned.
    if (const char* value = std::getenv(name)) old_ = value;
  }
  ~EnvVar() { set(old_); }
  void set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(FileStoreDefaultPath, PrefersXdgDataHomeThenHome) {
  struct Case {
    std::optional<std::string> dataHome;
    std::string home;
    std::string expected;
  };
  // An XDG_DATA_HOME that is set but empty must fall back to HOME just as an unset one does.
  const std::vector<Case> cases = {
      {"/data/xdg", "/home/racer", "/data/xdg/drift/store"},
      {std::nullopt, "/home/racer", "/home/racer/.local/share/drift/store"},
      {"", "/home/racer", "/home/racer/.local/share/drift/store"},
  };
  EnvVar dataHome("XDG_DATA_HOME");
  EnvVar home("HOME");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataHome.value_or("(unset)"));
    dataHome.set(c.dataHome);
    home.set(c.home);
    EXPECT_EQ(FileStore::defaultPath(), c.expected);
  }
}

}  // namespace
}  // namespace drift
