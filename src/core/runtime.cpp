/*
 * Drives the loaded scene: runs each frame's stages, tells the scripts of their life cycle,
 * resumes their delayed steps and swaps in new scenes. The runtime owns the scripts, while the
 * graph's slots and the waiting list hold bare pointers to them and must be cleared in step.
 * Wherever live_ changes, it is set before the hook runs, so a hook that calls back in finds the
 * new state. Destruction and loads asked for during a frame wait for endOfFrame, when no walk over
 * scripts_ is under way.
 */
#include "core/runtime.h"

#include <algorithm>

namespace drift {

namespace {
// Game time is a sum of float steps; a wait of 0.3 s at 60 steps a second must wake on the 18th
// step even when the sum lands a hair short.
constexpr double kWakeSlack = 1e-6;
}  // namespace

Runtime::Runtime(PersistentStore& store, VehicleSystem* vehicles)
    : store_(store), vehicles_(vehicles ? vehicles : &noVehicles_) {
  // Filled by position, so this order must follow the fields of Services. A later change of
  // vehicles or materials has to update this copy as well as the member.
  services_ = {&graph_,   &clock_,       &input_,    &store_, this,
               vehicles_, &diagnostics_, materials_, &gui_,   nullptr};
  waiting_.reserve(64);
}

Runtime::~Runtime() {
  // Tear down like a scene change, so no subscription outlives its script.
  for (std::size_t i = 0, n = scripts_.size(); i < n; ++i) {
    SceneScript& s = *scripts_[i];
    if (s.live_) {
      s.live_ = false;
      s.disabled();
    }
  }
  hooksOpen_ = false;
  // The entries point at scripts and at steps the scripts hold, so they go first.
  waiting_.clear();
  staged_.clear();
  scripts_.clear();
}

void Runtime::setVehicles(VehicleSystem* vehicles) {
  vehicles_ = vehicles ? vehicles : &noVehicles_;
  services_.vehicles = vehicles_;
}

void Runtime::setMaterials(MaterialLibrary* library) {
  materials_ = library ? library : &ownMaterials_;
  services_.materials = materials_;
}

SceneScript& Runtime::stageScript(SceneObject object, std::unique_ptr<SceneScript> script) {
  script->runtime_ = this;
  script->object_ = object;
  graph_.attachScript(object, script.get());
  staged_.push_back(std::move(script));
  return *staged_.back();
}

void Runtime::discardStaged() {
  staged_.clear();
  graph_.discardStaged();
}

// With hooksOpen_ false, refreshLive returns at once: a `disabled` hook that hides or shows
// objects sets off no further hooks, and each live script gets exactly one `disabled`.
void Runtime::commitStaged(int buildIndex) {
  // The old scene: every live script gets `disabled`, in scene order.
  hooksOpen_ = false;
  for (std::size_t i = 0, n = scripts_.size(); i < n; ++i) {
    SceneScript& s = *scripts_[i];
    if (s.live_) {
      s.live_ = false;
      s.disabled();
    }
  }
  waiting_.clear();
  scripts_.clear();
  graph_.commitStaged();
  scripts_.swap(staged_);
  for (auto& s : scripts_) s->inScene_ = true;
  buildIndex_ = buildIndex;
  ++sceneSerial_;
  clock_.setPaused(false);  // a pause belongs to the scene it was made in

  // Hooks are still closed, so a script that hides its object in `created` only changes flags. The
  // last loop then reads the flags and calls `enabled` where the script ends up live.
  for (std::size_t i = 0, n = scripts_.size(); i < n; ++i) scripts_[i]->created();
  hooksOpen_ = true;
  for (std::size_t i = 0, n = scripts_.size(); i < n; ++i) refreshLive(*scripts_[i]);
}

bool Runtime::loadNow(int buildIndex, std::string& error) {
  if (!source_) {
    error = "no scene source";
    return false;
  }
  // Only a complete build is committed; after a failure the current scene goes on running.
  if (!source_->build(buildIndex, *this, error)) {
    discardStaged();
    return false;
  }
  commitStaged(buildIndex);
  return true;
}

void Runtime::frame(float dt) {
  // 1. Input (platform services first, so their events land on the frame loop).
  if (serviceStage_) serviceStage_->run(*this);
  if (inputStage_) inputStage_->run(*this);
  // 2. Clock. A paused frame takes no time and skips steps 3 to 7.
  const bool paused = clock_.paused();
  clock_.advance(paused ? 0.0f : dt);
  if (!paused) runGameSteps();
  // 8. Render and GUI.
  if (renderStage_)
    renderStage_->run(*this);
  else
    runGuiPass();
  // 9. End of frame.
  endOfFrame();
}

void Runtime::runGameSteps() {
  // 3. Physics.
  if (physicsStage_) physicsStage_->run(*this);
  // 4. Start.
  for (std::size_t i = 0, n = scripts_.size(); i < n; ++i) {
    // started_ stays set, so a script switched off and on again is not started twice. One that
    // becomes live during this walk starts now if it stands later in the list, otherwise in a
    // later frame.
    SceneScript& s = *scripts_[i];
    if (s.live_ && !s.started_ && !graph_.pendingDestroy(s.object_.index())) {
      s.started_ = true;
      s.started();
    }
  }
  // 5. tick.
  for (std::size_t i = 0, n = scripts_.size(); i < n; ++i) {
    SceneScript& s = *scripts_[i];
    if (receivesHooks(s)) s.tick();
  }
  // 6. Delayed steps.
  resumeDueSteps();
  // 7. lateTick.
  for (std::size_t i = 0, n = scripts_.size(); i < n; ++i) {
    SceneScript& s = *scripts_[i];
    if (receivesHooks(s)) s.lateTick();
  }
}

bool Runtime::receivesHooks(const SceneScript& s) const {
  return s.live_ && s.started_ && !graph_.pendingDestroy(s.object_.index());
}

void Runtime::dispatchBodyEntered(SceneObject object, Collider other) {
  if (!object.present() || graph_.pendingDestroy(object.index())) return;
  const auto& list = graph_.scripts(object.index());
  for (std::size_t i = 0, n = list.size(); i < n; ++i) {
    SceneScript* s = list[i];
    // A script that hid or destroyed its object during an earlier report hears nothing more.
    if (!object.present() || graph_.pendingDestroy(object.index())) return;
    if (s->live_) s->bodyEntered(other);
  }
}

void Runtime::queueGuiEvent(GuiEventType e) {
  if (guiQueued_ < kMaxGuiEvents) guiQueue_[guiQueued_++] = e;
}

void Runtime::runGuiPass() {
  gui_.beginFrame();
  auto pass = [this](GuiEventType e) {
    gui_.setEvent(e);
    for (std::size_t i = 0, n = scripts_.size(); i < n; ++i) {
      SceneScript& s = *scripts_[i];
      if (receivesHooks(s)) s.drawGui();
    }
  };
  // Three queued events give five passes: layout, the three, repaint.
  pass(GuiEventType::Layout);
  for (int i = 0; i < guiQueued_; ++i) pass(guiQueue_[i]);
  guiQueued_ = 0;
  pass(GuiEventType::Repaint);
}

// The step runs at once, inside this call, up to its first wait. Its handle is read before the
// move hands the step to the owner.
void Runtime::startStep(SceneScript& owner, DelayedStep step) {
  if (!step.valid() || step.done()) return;
  DelayedStep::Handle h = step.handle();
  owner.steps_.push_back(std::move(step));
  resume(owner, h);
}

void Runtime::resume(SceneScript& owner, DelayedStep::Handle h) {
  // If the step suspends without setting a wait, the -1 puts its wake time in the past, so it is
  // due at the next resumeDueSteps.
  h.promise().waitSeconds = -1;
  h.resume();
  if (h.done()) {
    std::erase_if(owner.steps_, [h](const DelayedStep& s) { return s.handle() == h; });
    return;
  }
  Waiting w{clock_.time() + h.promise().waitSeconds, nextSeq_++, &owner, h};
  auto at =
      std::upper_bound(waiting_.begin(), waiting_.end(), w, [](const Waiting& a, const Waiting& b) {
        // Equal wake times go by seq, so steps due together resume in the order they suspended.
        return a.wakeAt < b.wakeAt || (a.wakeAt == b.wakeAt && a.seq < b.seq);
      });
  waiting_.insert(at, w);
}

void Runtime::resumeDueSteps() {
  const double now = clock_.time() + kWakeSlack;
  const std::uint64_t limit = nextSeq_;  // steps that suspend again now wait for a later frame
  for (;;) {
    // The search restarts from the front each time, as a resumed step may add or remove entries.
    // Steps of a script that is not live are passed over but kept; an overdue one resumes once the
    // script is live again.
    auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting& w) {
      return w.seq < limit && w.owner->live_ && !graph_.pendingDestroy(w.owner->object_.index());
    });
    // The list is sorted by wake time, so if the first eligible step is not due, none is.
    if (it == waiting_.end() || it->wakeAt > now) return;
    Waiting w = *it;
    waiting_.erase(it);
    resume(*w.owner, w.handle);
  }
}

void Runtime::forgetSteps(const SceneScript& owner) {
  std::erase_if(waiting_, [&](const Waiting& w) { return w.owner == &owner; });
}

void Runtime::refreshLive(SceneScript& s) {
  if (!hooksOpen_ || !s.inScene_) return;
  bool want =
      s.enabled_ && s.object_.activeInHierarchy() && !graph_.pendingDestroy(s.object_.index());
  if (want == s.live_) return;
  s.live_ = want;
  if (want)
    s.enabled();
  else
    s.disabled();
}

void Runtime::activationChanged(std::uint32_t index) {
  if (!hooksOpen_) return;
  for (std::size_t i = 0, n = scripts_.size(); i < n; ++i) {
    SceneScript& s = *scripts_[i];
    // An object counts as its own ancestor, so its own scripts are checked too.
    if (graph_.isAncestor(index, s.object_.index())) refreshLive(s);
  }
}

void Runtime::removeDestroyed() {
  const auto& queue = graph_.destroyQueue();
  if (queue.empty()) return;
  // `disabled` may destroy more objects; the queue grows and the walk reaches them too.
  for (std::size_t q = 0; q < queue.size(); ++q) {
    const auto& list = graph_.scripts(queue[q]);
    for (std::size_t i = 0; i < list.size(); ++i) {
      SceneScript* s = list[i];
      if (s->live_) {
        s->live_ = false;
        s->disabled();
      }
    }
  }
  // The order matters from here: waiting entries go while their owners exist, scripts go while
  // pendingDestroy still marks their objects, and flushDestroyed clears those marks last.
  for (std::uint32_t index : queue)
    for (SceneScript* s : graph_.scripts(index)) forgetSteps(*s);
  std::erase_if(scripts_, [this](const std::unique_ptr<SceneScript>& s) {
    return graph_.pendingDestroy(s->object_.index());
  });
  graph_.flushDestroyed();
}

void Runtime::endOfFrame() {
  removeDestroyed();
  if (!pendingLoad_) return;
  int index = *pendingLoad_;
  // Reset before loading, so a load requested by a hook during this one is kept for the next
  // frame's end.
  pendingLoad_.reset();
  std::string error;
  if (!loadNow(index, error))
    diagnostics_.report("scene " + std::to_string(index) + " did not load: " + error);
}

// SceneScript pieces that need the runtime.

const Services& SceneScript::services() const {
  static const Services none;
  return runtime_ ? runtime_->services() : none;
}

void SceneScript::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (runtime_) runtime_->refreshLive(*this);
}

void SceneScript::startStep(DelayedStep step) {
  if (runtime_) runtime_->startStep(*this, std::move(step));
}

SceneObject SceneScript::find(std::string_view name) const {
  return runtime_ ? runtime_->graph().find(name) : SceneObject{};
}

SceneObject SceneScript::findWithTag(std::string_view tag) const {
  return runtime_ ? runtime_->graph().findWithTag(tag) : SceneObject{};
}

}  // namespace drift
