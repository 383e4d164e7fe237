#pragma once
// tinygltf as the model loader uses it: glTF binaries parsed from memory, with no image
// decoding and no file access of its own (external buffers and images are refused).
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include <string>

namespace drift {

// Parses a whole .glb held in `bytes` into `model`; on failure `why` says what is wrong.
bool parseGltfBinary(const std::string& bytes, tinygltf::Model& model, std::string& why);

}  // namespace drift
