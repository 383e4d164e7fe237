// The one translation unit that holds tinygltf's implementation.
#define TINYGLTF_IMPLEMENTATION
#include "platform/model/gltf.h"

namespace drift {
namespace {

// The game draws with its own materials and never decodes a model's images: keep them as they
// are, unread.
bool keepImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
               const unsigned char*, int, void*) {
  return true;
}

// A model must be one self-contained file: nothing outside it is opened.
bool anyFile(const std::string&, void*) { return true; }  // so the read below says why
std::string samePath(const std::string& path, void*) { return path; }
bool refuseRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
  if (err) *err += "the model names an outside file (" + path + "); it must be self-contained\n";
  return false;
}
bool refuseWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
  return false;
}

std::string oneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (char& c : text)
    if (c == '\n') c = ';';
  return text;
}

}  // namespace

bool parseGltfBinary(const std::string& bytes, tinygltf::Model& model, std::string& why) {
  if (bytes.size() < 12 || bytes.compare(0, 4, "glTF") != 0) {
    why = "not a glTF binary (no glTF header)";
    return false;
  }
  tinygltf::TinyGLTF parser;
  parser.SetImageLoader(keepImage, nullptr);
  parser.SetFsCallbacks({anyFile, samePath, refuseRead, refuseWrite, nullptr});
  std::string err, warn;
  const bool ok = parser.LoadBinaryFromMemory(&model, &err, &warn,
                                              reinterpret_cast<const unsigned char*>(bytes.data()),
                                              static_cast<unsigned int>(bytes.size()));
  if (!ok) why = "bad glTF binary: " + oneLine(err.empty() ? warn : err);
  return ok;
}

}  // namespace drift
