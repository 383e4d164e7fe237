#pragma once
#include <string>

namespace drift {

class Runtime;

// Builds the scene of a build index into the runtime's staged objects (Runtime::stage...).
// Returns false with a message naming the file, the object and the field when the data is bad.
class SceneSource {
 public:
  virtual ~SceneSource() = default;
  virtual int sceneCount() const = 0;
  virtual bool build(int buildIndex, Runtime& runtime, std::string& error) = 0;
};

}  // namespace drift
