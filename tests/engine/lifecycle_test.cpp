// The order of component callbacks, as a table of small object trees stepped by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/harness.h"

namespace {

// The running test points this at its own vector before it creates a component. The hooks write
// through it without a null check, so the assignment has to come before the first addComponent.
std::vector<std::string>* gTrace = nullptr;

// Overrides update alone: the passes learn that it has no other per-frame hook.
class UpdateOnly : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<UpdateOnly>&) {}

 protected:
  // The suffix differs from Recorder's ".update", so an expected list shows which of the two types
  // ran at that place in the pass.
  void update() override { gTrace->push_back(gameObject().name() + ".only-update"); }
};

// Records every hook as "<object>.<hook>".
class Recorder : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<Recorder>&) {}
  // Runs after the hook has noted itself, so "A.update" stands in the trace ahead of whatever the
  // action causes, such as "N.awake". Left empty, it is skipped.
  std::function<void(Recorder&)> onUpdate;
  std::function<void(Recorder&)> onStart;

 protected:
  void awake() override { note("awake"); }
  void onEnable() override { note("enable"); }
  void start() override {
    note("start");
    if (onStart) onStart(*this);
  }
  void fixedUpdate() override { note("fixed"); }
  void update() override {
    note("update");
    if (onUpdate) onUpdate(*this);
  }
  void lateUpdate() override { note("late"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }

 private:
  // The name is read at the moment of the call, so the object must still be readable in onDisable
  // and onDestroy, which run while it is being taken down.
  void note(const char* hook) { gTrace->push_back(gameObject().name() + "." + hook); }
};

// One row of the table. The number of frames is between.size() + 1, and expected holds the
// complete trace from build to the end of the last frame, so an extra or missing hook fails the
// row as surely as a wrong order.
struct Case {
  const char* name;
  std::function<void(eng::Scene&)> build;                 // runs before frame 1
  // An empty list gives a single frame. A lambda with an empty body is how a row asks for one more
  // frame without changing the scene.
  std::vector<std::function<void(eng::Scene&)>> between;  // action before frame N+1
  // The fixed step is 0.02 s and leftover time carries over. At 0.01 the first frame has no fixed
  // step and the second, at 0.02 in total, has one; at 0.04 a single frame has two.
  float dt;
  std::vector<std::string> expected;
};

// On an active object awake and enable run inside addComponent, so they are in the trace when this
// returns. On an inactive one they wait, which is why rows that need an inactive object build it
// by hand.
eng::GameObject* withRecorder(eng::Scene& s, const char* name, eng::GameObject* parent = nullptr) {
  eng::GameObject* o = s.createObject(name, parent);
  o->addComponent<Recorder>();
  return o;
}

class LifecycleOrder : public ::testing::TestWithParam<Case> {};

TEST_P(LifecycleOrder, CallbacksRunInEngineOrder) {
  const Case& c = GetParam();
  std::vector<std::string> trace;  // outlives the harness, whose teardown still records
  gTrace = &trace;
  test::HarnessOptions options;
  options.frameDt = c.dt;
  test::Harness h(options);
  // Entries made here come from building, before any frame has run. Start hooks are held back
  // until the first step, so "B.enable" comes before "A.start".
  c.build(h.scene());
  h.step();
  for (auto& action : c.between) {
    action(h.scene());
    h.step();
  }
  // Compared while the harness is still alive, so the disable and destroy entries of its teardown
  // are not part of the expected lists.
  EXPECT_EQ(trace, c.expected);
}

// Takes a slash-separated path such as "P/C" and has to find inactive objects too, since one row
// uses it to switch an inactive child on. The callers dereference the result at once, so the path
// must exist.
eng::GameObject* find(eng::Scene& s, const char* path) {
  return test::findAnyObject(s, path);
}

// The last argument names each test after Case::name. GoogleTest accepts letters, digits and
// underscores there and needs the names to be unique, which new rows must respect.
INSTANTIATE_TEST_SUITE_P(Table, LifecycleOrder,
                         ::testing::
                             Values(
                                 Case{"CreationEnableThenStartBeforeTheFirstFrame",
                                      [](eng::Scene& s) {
                                        // A is created first and stays first in every pass. Waking
                                        // is done object by object, while starting is a pass of
                                        // its own over both.
                                        withRecorder(s, "A");
                                        withRecorder(s, "B");
                                      },
                                      {},
                                      0.02f,
                                      {"A.awake", "A.enable", "B.awake", "B.enable", "A.start",
                                       "B.start", "A.fixed", "B.fixed", "A.update", "B.update",
                                       "A.late", "B.late"}},
                                 Case{"NoFixedStepInAShortFrame",
                                      [](eng::Scene& s) { withRecorder(s, "A"); },
                                      {},
                                      0.01f,
                                      {"A.awake", "A.enable", "A.start", "A.update", "A.late"}},
                                 Case{"TwoFixedStepsInALongFrame",
                                      [](eng::Scene& s) { withRecorder(s, "A"); },
                                      {},
                                      0.04f,
                                      {"A.awake", "A.enable", "A.start", "A.fixed", "A.fixed",
                                       "A.update", "A.late"}},
                                 Case{"NoFixedStepsAtTimeScaleZero",
                                      [](eng::Scene& s) {
                                        withRecorder(s, "A");
                                        // The frame still lasts 0.02 s, but scaled by zero it adds
                                        // nothing towards a fixed step. Update and lateUpdate run
                                        // all the same.
                                        s.engine().time().setTimeScale(0.f);
                                      },
                                      {},
                                      0.02f,
                                      {"A.awake", "A.enable", "A.start", "A.update", "A.late"}},
                                 Case{"InactiveChildWaitsUntilSwitchedOn",
                                      [](eng::Scene& s) {
                                        auto* parent = withRecorder(s, "P");
                                        auto* child = s.createObject("C", parent);
                                        // Switched off before the component is added. In the other
                                        // order "C.awake" and "C.enable" would be recorded during
                                        // the build instead of before frame 2.
                                        child->setActive(false);
                                        child->addComponent<Recorder>();
                                      },
                                      {[](eng::Scene& s) { find(s, "P/C")->setActive(true); }},
                                      0.01f,
                                      {"P.awake", "P.enable", "P.start", "P.update", "P.late",
                                       "C.awake", "C.enable", "C.start", "P.fixed", "C.fixed",
                                       "P.update", "C.update", "P.late", "C.late"}},
                                 Case{"SwitchingTheParentOffDisablesTheChildren",
                                      [](eng::Scene& s) {
                                        auto* parent = withRecorder(s, "P");
                                        // The child's own active flag is not touched in this row;
                                        // it goes off through its parent, after the parent's own
                                        // disable. The second frame would be due a fixed step, yet
                                        // neither object gets any hook in it.
                                        withRecorder(s, "C", parent);
                                      },
                                      {[](eng::Scene& s) { find(s, "P")->setActive(false); }},
                                      0.01f,
                                      {"P.awake", "P.enable", "C.awake", "C.enable", "P.start",
                                       "C.start", "P.update", "C.update", "P.late", "C.late",
                                       "P.disable", "C.disable"}},
                                 Case{"DisabledComponentIsCreatedButNotEnabled",
                                      [](eng::Scene& s) {
                                        auto* o = s.createObject("A");
                                        // Keeps awake from running until the component has been
                                        // disabled. On an active object, addComponent would record
                                        // "A.enable" before setEnabled(false) could be called.
                                        o->setActive(false);
                                        o->addComponent<Recorder>()->setEnabled(false);
                                        // Gives "A.awake" alone: waking depends on the object
                                        // being active, while enable and start wait for the
                                        // component as well. Frame 1 therefore adds nothing, and
                                        // setEnabled(true) before frame 2 brings the rest.
                                        o->setActive(true);
                                      },
                                      {[](eng::Scene& s) {
                                        find(s, "A")->getComponent<Recorder>()->setEnabled(true);
                                      }},
                                      0.01f,
                                      {"A.awake", "A.enable", "A.start", "A.fixed", "A.update",
                                       "A.late"}},
                                 Case{"DestroyWaitsForTheEndOfTheFrameAndTheObjectNeverRunsAgain",
                                      [](eng::Scene& s) {
                                        auto* a = withRecorder(s, "A");
                                        a->getComponent<Recorder>()->onUpdate = [](Recorder& r) {
                                          // Called in the middle of the update pass. A still gets
                                          // its lateUpdate in this frame, and disable and destroy
                                          // follow after "B.late", when the frame ends.
                                          r.scene().destroy(&r.gameObject());
                                        };
                                        withRecorder(s, "B");
                                      },
                                      {[](eng::Scene&) {}},
                                      0.01f,
                                      {"A.awake", "A.enable", "B.awake", "B.enable", "A.start",
                                       "B.start", "A.update", "B.update", "A.late", "B.late",
                                       "A.disable", "A.destroy", "B.fixed", "B.update", "B.late"}},
                                 Case{
                                     "ComponentAddedDuringStartStartsNextFrameBeforeItsUpdate",
                                     [](eng::Scene& s) {
                                       withRecorder(s, "A")->getComponent<Recorder>()->onStart =
                                           [](Recorder& r) {
                                             // Runs inside the start pass of frame 1. B wakes and
                                             // is enabled on the spot, but its start is left to
                                             // frame 2, and until then it gets no update either.
                                             find(r.scene(), "B")->addComponent<Recorder>();
                                           };
                                       // Created after the hook is set, which is early enough: the
                                       // lookup of "B" happens in the first step, not during the
                                       // build.
                                       s.createObject("B");
                                     },
                                     {[](eng::Scene&) {}},
                                     0.01f,
                                     {"A.awake", "A.enable", "A.start", "B.awake", "B.enable",
                                      "A.update",
                                      "A.late", "B.start", "A.fixed", "B.fixed", "A.update",
                                      "B.update", "A.late", "B.late"}},
                                 Case{
                                     "AComponentWithoutHooksOfItsOwnLeavesTheOthersInOrder",
                                     [](eng::Scene& s) {
                                       withRecorder(s, "A");
                                       // Placed between two Recorders, so a pass that skips U must
                                       // still visit A before B. U shows up between them in the
                                       // update pass and leaves no gap in the fixed and late
                                       // passes.
                                       s.createObject("U")->addComponent<UpdateOnly>();
                                       withRecorder(s, "B");
                                     },
                                     {[](eng::Scene&) {},
                                      [](eng::Scene& s) { withRecorder(s, "C"); }},
                                     0.02f,
                                     {"A.awake",       "A.enable",      "B.awake",  "B.enable",
                                      "A.start",       "B.start",       "A.fixed",  "B.fixed",
                                      "A.update",      "U.only-update", "B.update", "A.late",
                                      "B.late",        "A.fixed",       "B.fixed",  "A.update",
                                      "U.only-update", "B.update",      "A.late",   "B.late",
                                      "C.awake",       "C.enable",      "C.start",  "A.fixed",
                                      "B.fixed",       "C.fixed",       "A.update", "U.only-update",
                                      "B.update",      "C.update",      "A.late",   "B.late",
                                      "C.late"}},
                                 Case{"ComponentAddedDuringUpdateStartsNextFrame",
                                      [](eng::Scene& s) {
                                        auto* a = withRecorder(s, "A");
                                        a->getComponent<Recorder>()
                                            ->onUpdate = [added = false](Recorder& r) mutable {
                                          // std::exchange returns the old value: false on the
                                          // first update, which creates N, and true on later ones.
                                          // Without the flag frame 2 would create a second N. The
                                          // flag lives in the lambda, hence mutable.
                                          if (!std::exchange(added, true))
                                            r.scene().createObject("N")->addComponent<Recorder>();
                                        };
                                      },
                                      {[](eng::Scene&) {}},
                                      0.01f,
                                      {"A.awake", "A.enable", "A.start", "A.update", "N.awake",
                                       "N.enable", "A.late", "N.start", "A.fixed", "N.fixed",
                                       "A.update", "N.update", "A.late", "N.late"}}),
                         [](const ::testing::TestParamInfo<Case>& p) { return p.param.name; });

TEST(Lifecycle, DestroyedObjectsRunDisableAndDestroyOnceAndRefsGoNull) {
  std::vector<std::string> trace;
  gTrace = &trace;
  test::Harness h;
  eng::GameObject* parent = withRecorder(h.scene(), "P");
  withRecorder(h.scene(), "C", parent);
  eng::Ref<eng::GameObject> ref(parent);
  // A reference to a component on the child, not on the destroyed object itself, shows that
  // destroying the parent takes the whole subtree with it and clears references to components too.
  eng::Ref<Recorder> childRecorder(parent->findChild("C")->getComponent<Recorder>());
  h.step();
  h.scene().destroy(parent);
  h.scene().destroy(parent);  // twice in one frame is harmless
  EXPECT_TRUE(ref);           // still there until the frame ends
  // Destruction is carried out at the end of this frame, so the references are checked on both
  // sides of it.
  h.step();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(childRecorder);
  // The two destroy calls on the parent must still give one destroy hook, for the parent and for
  // the child alike.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "P.destroy"), 1);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "C.destroy"), 1);
  EXPECT_EQ(h.scene().objectCount(), 0u);
}

}  // namespace
