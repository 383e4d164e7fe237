#pragma once

namespace drift {

// The active scene's build index, and loading a scene by build index. A load is carried out at
// the end of the frame and replaces the whole scene.
class SceneLoader {
 public:
  virtual ~SceneLoader() = default;
  virtual int activeBuildIndex() const = 0;
  virtual void load(int buildIndex) = 0;
};

}  // namespace drift
