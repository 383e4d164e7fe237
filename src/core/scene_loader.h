#pragma once

namespace drift {

// The active scene's build index, and loading a scene by build index. A load is carried out at
// the end of the frame and replaces the whole scene.
class SceneLoader {
 public:
  // The build list: 0 the garage, 1 the track choice, 2 the star park, then the five tracks.
  static constexpr int kGarage = 0;
  static constexpr int kTrackChoice = 1;
  static constexpr int kFirstTrack = 3;
  static constexpr int kLastTrack = 7;
  static constexpr bool isTrack(int buildIndex) {
    return buildIndex >= kFirstTrack && buildIndex <= kLastTrack;
  }

  virtual ~SceneLoader() = default;
  virtual int activeBuildIndex() const = 0;
  virtual void load(int buildIndex) = 0;
};

}  // namespace drift
