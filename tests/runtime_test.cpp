// The frame order and the lifecycle as a contract: scripts record (object, hook) pairs while
// frames are ticked by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gui.h"
#include "core/runtime.h"
#include "core/script_registry.h"
#include "support/scene_builder.h"

namespace drift {
namespace {

// Checks the order in which the runtime calls script hooks, and what hiding, destroying, loading
// scenes, delayed steps and event changes do to that order. Recorder scripts append "object.hook"
// strings to the vector gLog points at, and the tests tick frames by hand and compare the whole
// list, so an extra or missing hook fails as surely as a wrong order. The fixture points gLog at
// its own log for the length of a test. Tests build objects through the SceneBuilder and must
// commit them before the first frame. EventTest stands apart and uses no runtime.
std::vector<std::string>* gLog = nullptr;

class Recorder : public SceneScript {
 public:
  static constexpr const char* kTypeName = "Recorder";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<Recorder>&) {}

  // created also runs for objects that start hidden; enabled waits until the object is active in
  // its hierarchy.
  void created() override { log("created"); }
  void enabled() override { log("enabled"); }
  void started() override {
    log("started");
    if (onStart) onStart(*this);
  }
  void tick() override {
    log("tick");
    if (onTick) onTick(*this);
  }
  void lateTick() override { log("lateTick"); }
  void bodyEntered(Collider other) override {
    log("bodyEntered:" + std::string(other.object().name()));
  }
  // Off unless logGui is set, so the other tests need not list two GUI entries for each frame. The
  // hook runs twice a frame, and guiEvent() tells the layout pass from the repaint.
  void drawGui() override {
    if (logGui)
      log(std::string("drawGui:") + (guiEvent() == GuiEventType::Layout ? "layout" : "repaint"));
  }
  GuiEventType guiEvent() const { return services().gui->currentEvent(); }
  bool logGui = false;
  void disabled() override { log("disabled"); }

  // Called after the hook has been logged, so whatever the callback sets off appears behind the
  // hook's own entry.
  std::function<void(Recorder&)> onStart, onTick;
  using SceneScript::find;

 private:
  // With gLog null nothing is recorded, which lets scripts outlive a test's interest in them.
  void log(const std::string& hook) {
    if (gLog) gLog->push_back(std::string(object().name()) + "." + hook);
  }
};

// A scene source that builds named objects with one recorder each.
class ListSource : public SceneSource {
 public:
  std::vector<std::vector<std::string>> scenes;
  int sceneCount() const override { return static_cast<int>(scenes.size()); }
  // Only stages the objects: the runtime commits them itself when it loads a scene. The index must
  // lie within scenes, as it is not checked here.
  bool build(int index, Runtime& rt, std::string&) override {
    test::SceneBuilder b(rt);
    for (const auto& n : scenes[index]) b.script<Recorder>(b.object(n));
    return true;
  }
};

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override { gLog = &log; }
  // The runtime is destroyed after TearDown, so hooks that run then find gLog null and log
  // nothing.
  void TearDown() override { gLog = nullptr; }
  // Hands over the entries and leaves the log empty, so each expectation covers only what happened
  // since the last take().
  std::vector<std::string> take() { return std::exchange(log, {}); }

  std::vector<std::string> log;
  PersistentStore store;
  Runtime rt{store};
  test::SceneBuilder b{rt};
};

using Log = std::vector<std::string>;

// Each hook goes through all objects before the next hook begins: A.tick, B.tick, then A.lateTick.
// The second frame shows that started does not come again.
TEST_F(RuntimeTest, HooksRunInFrameOrder) {
  b.script<Recorder>(b.object("A")).logGui = true;
  b.script<Recorder>(b.object("B"));
  b.commit(3);
  EXPECT_EQ(take(), (Log{"A.created", "B.created", "A.enabled", "B.enabled"}));
  rt.frame(1.0f / 60);
  EXPECT_EQ(take(), (Log{"A.started", "B.started", "A.tick", "B.tick", "A.lateTick", "B.lateTick",
                         "A.drawGui:layout", "A.drawGui:repaint"}));
  rt.frame(1.0f / 60);
  EXPECT_EQ(take(), (Log{"A.tick", "B.tick", "A.lateTick", "B.lateTick", "A.drawGui:layout",
                         "A.drawGui:repaint"}));
}

TEST_F(RuntimeTest, HiddenObjectsGetNoHooksUntilShown) {
  SceneObject parent = b.object("P", "Untagged", false);
  b.script<Recorder>(b.object("C", "Untagged", true, parent));
  b.script<Recorder>(b.object("H", "Untagged", false));
  b.commit(0);
  EXPECT_EQ(take(), (Log{"C.created", "H.created"}));  // created for all, enabled for none
  rt.frame(0.1f);
  // Sent straight to the hidden C, so the empty log shows that the dispatch itself drops it.
  rt.dispatchBodyEntered(rt.graph().find("C"), Collider(rt.graph().find("H")));
  EXPECT_EQ(take(), Log{});

  // enabled runs inside setActive, while started waits for the next frame.
  parent.setActive(true);  // the child becomes active in its hierarchy
  EXPECT_EQ(take(), Log{"C.enabled"});
  rt.frame(0.1f);
  EXPECT_EQ(take(), (Log{"C.started", "C.tick", "C.lateTick"}));
  parent.setActive(false);
  EXPECT_EQ(take(), Log{"C.disabled"});
  parent.setActive(true);
  rt.frame(0.1f);  // started runs only once
  EXPECT_EQ(take(), (Log{"C.enabled", "C.tick", "C.lateTick"}));
}

TEST_F(RuntimeTest, ScriptHidingItsObjectInTickGetsNoLateTick) {
  auto& a = b.script<Recorder>(b.object("A"));
  b.script<Recorder>(b.object("B"));
  // disabled runs at once, in the middle of the tick pass: it lands between A.tick and B.tick, and
  // B carries on as usual.
  a.onTick = [](Recorder& r) { r.object().setActive(false); };
  b.commit(0);
  take();
  rt.frame(0.1f);
  EXPECT_EQ(take(),
            (Log{"A.started", "B.started", "A.tick", "A.disabled", "B.tick", "B.lateTick"}));
}

TEST_F(RuntimeTest, FindingSearchesHiddenObjectsInSceneOrder) {
  // Two objects share a name and a tag, and the hidden one comes first. Both lookups must return
  // it, not the visible one.
  b.object("X", "points", false);
  b.object("X", "points");
  b.commit(0);
  SceneObject first = rt.graph().find("X");
  EXPECT_FALSE(first.activeSelf());
  EXPECT_EQ(rt.graph().findWithTag("points"), first);
  EXPECT_FALSE(rt.graph().find("x").present());  // exact names only
}

TEST_F(RuntimeTest, DestructionIsQueuedAndHandlesGoStale) {
  SceneObject parent = b.object("P");
  b.script<Recorder>(parent);
  SceneObject child = b.object("C", "Untagged", true, parent);
  b.script<Recorder>(child);
  b.script<Recorder>(b.object("Q"));
  b.commit(0);
  rt.frame(0.1f);
  take();
  // Called between frames: in the next frame P and C get no tick though P is still present, and
  // their disabled hooks come after Q.lateTick, parent before child.
  parent.destroy();
  EXPECT_TRUE(parent.present());  // until the end of the frame
  rt.frame(0.1f);
  EXPECT_EQ(take(), (Log{"Q.tick", "Q.lateTick", "P.disabled", "C.disabled"}));
  EXPECT_FALSE(parent.present());
  EXPECT_FALSE(child.present());
  EXPECT_EQ(child.name(), "");
  child.setActive(true);  // a stale handle does nothing
  // The freed slot is reused, but the old handle stays absent.
  SceneGraph::ObjectDesc desc;
  desc.name = "New";
  SceneObject fresh = rt.stageObject(desc);
  EXPECT_FALSE(child.present());
  EXPECT_TRUE(fresh.present());
  rt.discardStaged();
}

TEST_F(RuntimeTest, SceneLoadReplacesAtEndOfFrame) {
  ListSource source;
  source.scenes = {{"Old1", "Old2"}, {"New"}};
  rt.setSceneSource(&source);
  std::string error;
  ASSERT_TRUE(rt.loadNow(0, error));
  rt.frame(0.1f);
  take();
  // The cast holds because the script is looked up by Recorder's own type name.
  auto* old1 = static_cast<Recorder*>(rt.graph().find("Old1").script("Recorder"));
  // The load is only noted here. Old2 still ticks and both old objects get lateTick; then the old
  // scene is disabled and the new one created and enabled within the same frame() call.
  old1->onTick = [this](Recorder&) { rt.load(1); };
  rt.frame(0.1f);
  EXPECT_EQ(take(), (Log{"Old1.tick", "Old2.tick", "Old1.lateTick", "Old2.lateTick",
                         "Old1.disabled", "Old2.disabled", "New.created", "New.enabled"}));
  EXPECT_EQ(rt.activeBuildIndex(), 1);
  EXPECT_FALSE(rt.graph().find("Old1").present());
}

TEST_F(RuntimeTest, DelayedStepRunsFirstStretchAtOnceAndResumesAfterWait) {
  auto& a = b.script<Recorder>(b.object("A"));
  std::vector<long long> marks;
  a.onStart = [&](Recorder& r) {
    // The lambda captures nothing and takes its data as parameters. A coroutine keeps its
    // parameters, but captures would die with the temporary lambda before the step resumes.
    r.startStep([](FrameClock& clock, std::vector<long long>& m) -> DelayedStep {
      m.push_back(clock.frameCount());
      co_await WaitSeconds{0.3f};
      m.push_back(clock.frameCount());
    }(rt.clock(), marks));
  };
  b.commit(0);
  for (int i = 0; i < 30; ++i) rt.frame(1.0f / 60);
  // Started in frame 1; 0.3 s at 60 frames a second later is frame 19.
  EXPECT_EQ(marks, (std::vector<long long>{1, 19}));
}

TEST_F(RuntimeTest, DelayedStepIsDroppedWithItsScript) {
  auto& a = b.script<Recorder>(b.object("A"));
  bool resumed = false;
  a.onStart = [&](Recorder& r) {
    r.startStep([](bool& flag) -> DelayedStep {
      co_await WaitSeconds{0.1f};
      flag = true;
    }(resumed));
    // The destruction is queued, so the step begins to wait before its script goes at the end of
    // frame 1.
    r.object().destroy();
  };
  b.commit(0);
  // 20 frames are a third of a second, well past the 0.1 s wait, so a step still alive would have
  // set the flag.
  for (int i = 0; i < 20; ++i) rt.frame(1.0f / 60);
  EXPECT_FALSE(resumed);
}

struct Listener {
  std::vector<std::string>* log;
  std::string name;
  Event<int>* event = nullptr;
  Listener* victim = nullptr;
  // Logs first and then removes the victim, which changes the listener list while invoke is still
  // going through it.
  void onEvent(int v) {
    log->push_back(name + std::to_string(v));
    if (victim) event->remove<&Listener::onEvent>(victim);
  }
  void addSelfAgain(int v) {
    log->push_back(name + "+" + std::to_string(v));
    event->add<&Listener::onEvent>(this);
  }
};

TEST(EventTest, OrderRemovalByPairAndChangesDuringInvoke) {
  std::vector<std::string> log;
  Event<int> e;
  Listener a{&log, "a"}, b{&log, "b"}, c{&log, "c"};
  e.add<&Listener::onEvent>(&a);
  e.add<&Listener::addSelfAgain>(&b);
  e.add<&Listener::onEvent>(&c);
  a.event = b.event = &e;
  a.victim = &c;  // a removes c before c's turn
  e.invoke(1);
  EXPECT_EQ(log,
            (std::vector<std::string>{"a1", "b+1"}));  // b's new listener waits for the next invoke
  log.clear();
  // Without this a would try to remove c again on the second invoke.
  a.victim = nullptr;
  e.remove<&Listener::addSelfAgain>(&b);  // only the pair (b, addSelfAgain) goes
  e.invoke(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a2", "b2"}));
  // Left are a's onEvent and the onEvent that b added during the first invoke.
  EXPECT_EQ(e.size(), 2u);
}

}  // namespace
}  // namespace drift
