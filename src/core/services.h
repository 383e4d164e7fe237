#pragma once
// What the runtime lends every script.
namespace drift {

class SceneGraph;
class FrameClock;
class InputSource;
class PersistentStore;
class SceneLoader;
class VehicleSystem;
class Diagnostics;
class MaterialLibrary;
class Gui;
class AdService;

struct Services {
  SceneGraph* graph = nullptr;
  FrameClock* clock = nullptr;
  InputSource* input = nullptr;
  PersistentStore* store = nullptr;
  SceneLoader* loader = nullptr;
  VehicleSystem* vehicles = nullptr;
  Diagnostics* diagnostics = nullptr;
  MaterialLibrary* materials = nullptr;  // process-wide; outlives scenes
  Gui* gui = nullptr;
  AdService* ads = nullptr;  // null when the platform has none
};

}  // namespace drift
