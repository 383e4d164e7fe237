/*
 * Fills a MaterialLibrary from a JSON text with two optional sections, "textures" and "materials".
 * Textures are read first, whatever their order in the text, because a material looks its texture
 * up by name in the same library. Entries are filled in place as they are met, so a failure leaves
 * the earlier ones in the library. Errors travel back as a false result with the message, which
 * names the file and, inside an entry, its name and setting.
 */
#include "platform/scenefile/library_file.h"

#include "platform/reading/json_fields.h"
#include "platform/reading/nearest_name.h"

namespace drift {

namespace {

// The deepest a library needs: root, "textures", a texture, its colour.
constexpr int kLibraryDepth = 6;

// Texture files are read from the assets folder only: a relative path with no ".." part, so
// data cannot make the game read files elsewhere.
bool insideAssets(const std::string& path) {
  // The colon test covers drive prefixes such as "C:", and refuses a colon anywhere else in the
  // path as well.
  if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos)
    return false;
  // Compares whole parts between slashes of either kind: "a/../b" is split into "a" and "..", and
  // fails there, while "a..b" is a single part and passes.
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// The place is taken by value, so setting its field for each key leaves the caller's copy alone.
// Settings before a bad one have already been written to tex.
bool readTexture(const json& s, Texture& tex, Place here, std::string& error) {
  for (const auto& [key, v] : s.items()) {
    here.field = key;
    if (key == "color") {
      if (!readColor(v, tex.color))
        return error = here("expected [r, g, b] or [r, g, b, a] numbers"), false;
    } else if (key == "file") {
      if (!v.is_string()) return error = here("expected a file under assets/"), false;
      if (!insideAssets(v.get<std::string>()))
        return error = here(
                   "expected a file under assets/: a relative path without \"..\", "
                   "found \"" +
                   excerpt(v.get<std::string>()) + "\""),
               false;
      tex.file = v.get<std::string>();
    } else if (key == "renderTarget") {
      // The shape tests come first, so v[0] and v[1] are read only from a list of two. Each side
      // may be 1 to 4096.
      if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() ||
          !v[1].is_number_integer() || v[0].get<int>() < 1 || v[1].get<int>() < 1 ||
          v[0].get<int>() > 4096 || v[1].get<int>() > 4096)
        return error = here("expected [width, height] in pixels"), false;
      tex.renderTarget = true;
      tex.width = v[0].get<int>();
      tex.height = v[1].get<int>();
    } else {
      return error = here("unknown setting" + didYouMean(key, {"color", "file", "renderTarget"})),
             false;
    }
  }
  return true;
}

bool readMaterial(const json& s, Material& mat, MaterialLibrary& library, Place here,
                  std::string& error) {
  for (const auto& [key, v] : s.items()) {
    here.field = key;
    if (key == "color") {
      if (!readColor(v, mat.color))
        return error = here("expected [r, g, b] or [r, g, b, a] numbers"), false;
    } else if (key == "texture") {
      // An explicit null clears the texture; it is kept apart from an unknown name, which is an
      // error.
      if (v.is_null()) {
        mat.setMainTexture(nullptr);
        continue;
      }
      // A value that is not a string takes the same path as an unknown name. Textures the library
      // already held can be found too, not just those of this text.
      Texture* tex = v.is_string() ? library.findTexture(v.get<std::string>()) : nullptr;
      if (!tex) return error = here("no texture named " + excerpt(v)), false;
      mat.setMainTexture(tex);
    } else {
      return error = here("unknown setting" + didYouMean(key, {"texture", "color"})), false;
    }
  }
  return true;
}

bool readLibrary(const std::string& text, const std::string& file, MaterialLibrary& library,
                 std::string& error) {
  json root;
  std::string why;
  if (!parseJsonText(text, kLibraryDepth, root, why)) return error = file + ": " + why, false;
  Place at{file};
  if (!root.is_object())
    return error = at("expected {\"textures\": {...}, \"materials\": {...}}"), false;
  // Runs before either section is read, so a misspelt section name changes nothing in the library.
  for (const auto& [key, value] : root.items())
    if (key != "textures" && key != "materials")
      return error = at("unknown key \"" + excerpt(key) + "\"" +
                        didYouMean(key, {"textures", "materials"})),
             false;
  if (auto t = root.find("textures"); t != root.end()) {
    if (!t->is_object())
      return error = at("\"textures\": expected an object of NAME: {settings}"), false;
    for (const auto& [name, s] : t->items()) {
      Place here{file};
      here.object = "texture " + name;
      if (!s.is_object())
        return error = here("expected {\"color\": [r, g, b]} or {\"file\": PNG}"), false;
      // The entry is fetched from the library before its settings are read, so it may be left
      // partly filled when one of them is bad.
      if (!readTexture(s, library.texture(name), here, error)) return false;
    }
  }
  if (auto m = root.find("materials"); m != root.end()) {
    if (!m->is_object())
      return error = at("\"materials\": expected an object of NAME: {settings}"), false;
    for (const auto& [name, s] : m->items()) {
      Place here{file};
      here.object = "material " + name;
      if (!s.is_object())
        return error = here("expected {\"texture\": NAME, \"color\": [r, g, b]}"), false;
      if (!readMaterial(s, library.material(name), library, here, error)) return false;
    }
  }
  return true;
}

}  // namespace

// Success needs the whole text to be read; after false, the library should not be taken as
// complete.
bool parseLibrary(const std::string& text, const std::string& file, MaterialLibrary& library,
                  std::string& error) {
  return guardedRead(file, error, [&] { return readLibrary(text, file, library, error); });
}

}  // namespace drift
