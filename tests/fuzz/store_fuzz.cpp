// The store file: any bytes load without a crash, and a file that loads cleanly saves and loads
// back to the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "core/persistent_store.h"
#include "fuzz_file.h"
#include "platform/store/file_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace drift;
  const std::string path = fuzz::writeInput("store", data, size);
  PersistentStore store;
  FileStore::LoadResult loaded = FileStore(path).load(store);
  if (loaded.refused) std::abort();  // a regular file is never refused
  if (loaded.warning.empty()) {
    const std::string copy = fuzz::fuzzFolder() + "/copy";
    PersistentStore again;
    for (const auto& [key, value] : store.values()) again.setInt(key, value);
    if (!FileStore(copy).saveIfDirty(again)) std::abort();
    PersistentStore back;
    if (!FileStore(copy).load(back).warning.empty() || back.values() != store.values())
      std::abort();
    std::filesystem::remove(copy);
  }
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(fuzz::fuzzFolder(), ec))
    std::filesystem::remove_all(entry.path(), ec);
  return 0;
}
