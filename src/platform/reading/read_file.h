#pragma once
// Reading a data file whole, for every loader. Each kind of file has a size cap well above
// what the game's own files need, so an endless or huge input ends with a message instead of
// growing memory; anything but a regular file (a directory, a FIFO, a device) is refused
// before it is opened, so reading never blocks or follows an endless stream.
#include <cstddef>
#include <string>

namespace drift {

// Caps by kind of file, in bytes (the largest of ours in brackets).
constexpr std::size_t kSceneFileCap = std::size_t{8} << 20;      // scenes (48 KB)
constexpr std::size_t kLibraryFileCap = std::size_t{1} << 20;    // library.json (3 KB)
constexpr std::size_t kBuildListCap = std::size_t{64} << 10;     // build.json (200 bytes)
constexpr std::size_t kCarFileCap = std::size_t{256} << 10;      // cars/carNN.json (2 KB)
constexpr std::size_t kTextureFileCap = std::size_t{32} << 20;   // PNG textures (300 KB)
constexpr std::size_t kModelFileCap = std::size_t{32} << 20;     // car models (93 KB)
constexpr std::size_t kTimelineFileCap = std::size_t{64} << 20;  // timelines, replays (180 KB
                                                                 // for a two-minute run)

// Reads the file at `path` into `text`. False with `error` set ("PATH: cannot be read",
// "PATH: not a regular file", "PATH: larger than N bytes ...").
bool readDataFile(const std::string& path, std::size_t maxBytes, std::string& text,
                  std::string& error);

}  // namespace drift
