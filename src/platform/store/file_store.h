#pragma once
// Keeps the PersistentStore in one small text file so a player's records survive a crash or a
// kill at any moment. The file looks like:
//
//   drift-store 1
//   best lap=61234
//   odd\x0Akey\x3D=-5
//   end 2
//
// The first line names the format and its version. Each entry is "<key>=<value>": the key is
// written byte for byte except '\', '=' and anything outside printable ASCII, which become \xHH,
// so a key can hold any bytes and its '=' never appears unescaped. The value is a decimal int32.
// The last line counts the entries; a file that does not end with it is taken as truncated.
#include <string>

#include "core/persistent_store.h"

namespace drift {

class FileStore {
 public:
  explicit FileStore(std::string path);
  const std::string& path() const { return path_; }

  struct LoadResult {
    bool keptAside = false;
    std::string keptAsidePath;
    std::string warning;
  };
  // Fills `store` from the file. A missing file is a first launch: empty store, no warning. An
  // unreadable file is renamed to "<path>.corrupt-N" (never replacing an earlier one) so the
  // player can still recover it, and the store starts empty. Never throws.
  LoadResult load(PersistentStore& store);

  // Writes the store only when something changed, by way of a flushed temporary file renamed
  // over the old one, so the file on disk is always either the old or the new store. On failure
  // returns false with `error` naming the path and the reason, and leaves the store dirty so the
  // next frame tries again. Never throws.
  bool saveIfDirty(PersistentStore& store, std::string* error = nullptr);

  // $XDG_DATA_HOME/drift/store, else $HOME/.local/share/drift/store.
  static std::string defaultPath();

  // Called after every save that wrote a file (none by default): in a browser the saves live in
  // memory until copied to the page's lasting storage, which this starts.
  static void setSavedHook(void (*hook)());

  // Stops the next saves after the temporary file is flushed and before the rename, leaving
  // things as a crash at that moment would.
  void failBeforeRenameForTest(bool fail) { failBeforeRename_ = fail; }

 private:
  bool writeAtomically(const std::string& bytes, std::string& why) const;

  std::string path_;
  bool failBeforeRename_ = false;
};

}  // namespace drift
