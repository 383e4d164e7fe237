#pragma once
// The role of every game class: a component of one scene object, driven by the runtime's hooks
// (see runtime.h for their order). A script of a hidden object gets no hooks.
#include <string_view>
#include <vector>

#include "core/collider.h"
#include "core/delayed_step.h"
#include "core/scene_object.h"
#include "core/services.h"

namespace drift {

class Runtime;
struct RingState;

class SceneScript {
 public:
  virtual ~SceneScript() = default;
  virtual const char* typeName() const = 0;

  // Hooks.
  virtual void created() {}
  virtual void enabled() {}
  virtual void started() {}
  virtual void tick() {}
  virtual void lateTick() {}
  virtual void bodyEntered(Collider /*other*/) {}
  virtual void drawGui() {}
  virtual void disabled() {}

  // True while this script's end-of-run panel shows (results, final panel): a run on the
  // autopilot ends a little after.
  virtual bool runEndShown() const { return false; }
  // The lap's ring of checkpoints, once a lap has begun (core/ring_state.h); false otherwise.
  virtual bool ringState(RingState& /*out*/) const { return false; }

  SceneObject object() const { return object_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Enabled, on an object active in its hierarchy, and receiving hooks.
  bool isLive() const { return live_; }
  bool hasStarted() const { return started_; }

  // Runs the first stretch of `step` at once; the rest resumes after its waits.
  void startStep(DelayedStep step);

 protected:
  const Services& services() const;
  SceneObject find(std::string_view name) const;
  SceneObject findWithTag(std::string_view tag) const;

 private:
  friend class Runtime;
  Runtime* runtime_ = nullptr;
  SceneObject object_;
  bool enabled_ = true;
  bool live_ = false;
  bool started_ = false;
  bool inScene_ = false;  // staged scripts of a scene being loaded get no hooks
  std::vector<DelayedStep> steps_;
};

}  // namespace drift
