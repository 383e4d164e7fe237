/*
 * Reads each named texture file, up to a size cap, and drops the bytes: only success and the error
 * text count.
 */
#include "app/texture_check.h"

#include "platform/reading/place.h"
#include "platform/reading/read_file.h"

namespace drift {

int checkTextureFiles(const MaterialLibrary& library, const std::string& assetDir,
                      std::ostream& err) {
  int bad = 0;
  for (const auto& [name, texture] : library.textures()) {
    // A texture without a file has nothing to read and is not counted.
    if (texture->file.empty()) continue;
    std::string bytes, error;
    if (readDataFile(assetDir + "/" + texture->file, kTextureFileCap, bytes, error)) continue;
    // The message points at library.json, where the file is named, not at the picture.
    Place at(assetDir + "/library.json");
    at.object = "texture " + name;
    at.field = "file";
    err << "drift: " << at(error) << "\n";
    ++bad;
  }
  return bad;
}

}  // namespace drift
