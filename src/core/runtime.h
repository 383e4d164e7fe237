#pragma once
// The scene runtime: the loaded scene, its scripts, the delayed steps and the frame.
//
// One frame, in this order (Runtime::frame):
//   1. Input      the input stage fills this frame's touches, axes and keys.
//   2. Clock      the frame's step, --dt (1/60 s): a window runs as many frames as real time
//                 asks (app/frame_pacer.h), headless each frame is one step. While the clock
//                 is paused the step is 0 and steps 3 to 7 are skipped.
//   3. Physics    the physics stage: fixed steps; contacts reported after each step
//                 (bodyEntered on both objects' scripts, playerCollision from vehicles).
//   4. Start      every live script that has not started gets `started`.
//   5. tick       in scene order.
//   6. Delayed    delayed steps whose wait has run out resume.
//   7. lateTick   in scene order.
//   8. Render     the render stage: render textures, the screen, then the GUI pass
//                 (`drawGui` once per GUI event).
//   9. End        destroyed objects leave (their scripts get `disabled` first); then a
//                 requested scene load replaces the scene: every live script gets `disabled`,
//                 the new scene's objects are made with their fields, `created` runs for each,
//                 then `enabled` for the active ones.
//
// Walks over the script list take the count when they start; structural changes wait for
// step 9. A script is live while it is enabled and its object is active in its hierarchy and
// not being destroyed; `enabled` and `disabled` mark each change of that.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/frame_clock.h"
#include "core/frame_stage.h"
#include "core/gui.h"
#include "core/input_source.h"
#include "core/material_library.h"
#include "core/persistent_store.h"
#include "core/scene_graph.h"
#include "core/scene_loader.h"
#include "core/scene_script.h"
#include "core/scene_source.h"
#include "core/vehicle_system.h"

namespace drift {
class AdService;
}

namespace drift {

class Runtime final : public SceneLoader, private SceneGraph::Observer {
 public:
  Runtime(PersistentStore& store, VehicleSystem* vehicles = nullptr);
  ~Runtime() override;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  SceneGraph& graph() { return graph_; }
  FrameClock& clock() { return clock_; }
  InputSource& input() { return input_; }
  PersistentStore& store() { return store_; }
  Diagnostics& diagnostics() { return diagnostics_; }
  VehicleSystem& vehicles() { return *vehicles_; }

  Gui& gui() { return gui_; }
  MaterialLibrary& materials() { return *materials_; }
  AdService* ads() { return services_.ads; }

  void setVehicles(VehicleSystem* vehicles);
  // The process-wide library; the runtime has its own until one is given.
  void setMaterials(MaterialLibrary* library);
  void setAds(AdService* ads) { services_.ads = ads; }
  // Runs before the input stage: platform services that raise events on the frame loop (ads).
  void setServiceStage(FrameStage* s) { serviceStage_ = s; }
  void setSceneSource(SceneSource* source) { source_ = source; }
  void setInputStage(FrameStage* s) { inputStage_ = s; }
  void setPhysicsStage(FrameStage* s) { physicsStage_ = s; }
  void setRenderStage(FrameStage* s) { renderStage_ = s; }

  // Building a scene: staged objects and scripts get no hooks until commitStaged.
  SceneObject stageObject(const SceneGraph::ObjectDesc& desc) { return graph_.create(desc); }
  SceneScript& stageScript(SceneObject object, std::unique_ptr<SceneScript> script);
  void discardStaged();
  // Replaces the scene with the staged one, running the hooks of step 9.
  void commitStaged(int buildIndex);
  // Builds and commits a scene at once (start-up, tests). False with `error` set on bad data.
  bool loadNow(int buildIndex, std::string& error);

  // One whole frame of `dt` seconds.
  void frame(float dt);

  // SceneLoader: the load waits for the end of the frame.
  int activeBuildIndex() const override { return buildIndex_; }
  // Counts scene replacements, so a platform stage can tell when to rebuild its world.
  std::uint64_t sceneSerial() const { return sceneSerial_; }
  void load(int buildIndex) override { pendingLoad_ = buildIndex; }

  // Contacts from the physics stage: `bodyEntered(other)` on the live scripts of `object`.
  void dispatchBodyEntered(SceneObject object, Collider other);
  // The GUI pass: `drawGui` on every live script, in scene order, once per GUI event: layout,
  // the queued input events, repaint. The render stage runs it after the 3D scene; headless
  // the runtime runs it itself.
  void runGuiPass();
  void queueGuiEvent(GuiEventType e);

  const std::vector<std::unique_ptr<SceneScript>>& scripts() const { return scripts_; }
  const Services& services() const { return services_; }

  // Used by SceneScript.
  void startStep(SceneScript& owner, DelayedStep step);
  void refreshLive(SceneScript& script);

 private:
  struct Waiting {
    double wakeAt;
    std::uint64_t seq;
    SceneScript* owner;
    DelayedStep::Handle handle;
  };

  void activationChanged(std::uint32_t index) override;
  // Live, started and not on its way out: the script gets tick, lateTick and drawGui.
  bool receivesHooks(const SceneScript& s) const;
  void runGameSteps();  // steps 3 to 7: physics, start, tick, delayed steps, lateTick
  void resume(SceneScript& owner, DelayedStep::Handle h);
  void resumeDueSteps();
  void forgetSteps(const SceneScript& owner);
  void endOfFrame();
  void removeDestroyed();

  PersistentStore& store_;
  NoVehicles noVehicles_;
  VehicleSystem* vehicles_;
  SceneSource* source_ = nullptr;
  FrameStage* serviceStage_ = nullptr;
  FrameStage* inputStage_ = nullptr;
  FrameStage* physicsStage_ = nullptr;
  FrameStage* renderStage_ = nullptr;

  SceneGraph graph_{this};
  FrameClock clock_;
  InputSource input_;
  Diagnostics diagnostics_;
  Gui gui_;
  MaterialLibrary ownMaterials_;
  MaterialLibrary* materials_ = &ownMaterials_;
  static constexpr int kMaxGuiEvents = 16;
  GuiEventType guiQueue_[kMaxGuiEvents];
  int guiQueued_ = 0;
  Services services_;

  std::vector<std::unique_ptr<SceneScript>> scripts_;
  std::vector<std::unique_ptr<SceneScript>> staged_;
  std::vector<Waiting> waiting_;  // ordered by (wakeAt, seq)
  std::uint64_t nextSeq_ = 0;
  bool hooksOpen_ = false;
  int buildIndex_ = -1;
  std::uint64_t sceneSerial_ = 0;
  std::optional<int> pendingLoad_;
};

}  // namespace drift
