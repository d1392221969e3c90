// Hooks that do unusual things while the engine tears down or walks its lists, and requests that
// race each other. None may crash, free something still in use, or let an older request win.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/scene_loader.h"
#include "platform/field_codec.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace {

// Runs a callback from its teardown hooks.
struct OnTeardown : eng::Component {
  static void reflect(eng::TypeBuilder<OnTeardown>&) {}
  // Empty until a test assigns it after addComponent returns; onDestroy checks it first because
  // calling an empty std::function throws.
  std::function<void(OnTeardown&)> fn;
  void onDestroy() override {
    if (fn) fn(*this);
  }
};

struct Counter : eng::Component {
  static void reflect(eng::TypeBuilder<Counter>&) {}
  int updates = 0;
  std::function<void(Counter&)> onUpdate;
  void update() override {
    // The count goes up before the hook runs, so a hook already sees 1 during its first update.
    ++updates;
    if (onUpdate) onUpdate(*this);
  }
};

TEST(TeardownHooks, AddingComponentsAndObjectsWhileTheSceneGoesIsHarmless) {
  test::Harness h;
  for (int i = 0; i < 3; ++i) {
    // Not "O" + std::to_string(i): GCC 12 at -O3 takes the insert at the front of the temporary
    // for a copy that may overlap itself, a false -Wrestrict that fails a Release build.
    auto* o = h.scene().createObject(fmt::format("O{}", i));
    o->addComponent<Counter>();
    // The hook adds to the dying object's components and to the scene's objects, the two
    // collections being taken apart around it. Three objects do this, so additions can arrive
    // while other objects still wait for their turn.
    o->addComponent<OnTeardown>()->fn = [](OnTeardown& t) {
      t.gameObject().addComponent<Counter>();
      t.scene().createObject("LateComer");
    };
  }
  h.step();
  ASSERT_TRUE(h.loadJson("Next", R"({"objects": []})"));  // the old scene's hooks run here
  EXPECT_EQ(h.scene().name(), "Next");
  EXPECT_EQ(h.scene().find("LateComer"), nullptr);
}

TEST(TeardownHooks, AddingComponentsWhileAnObjectIsDestroyedAtTheEndOfTheFrameIsHarmless) {
  test::Harness h;
  auto* o = h.scene().createObject("O");
  o->addComponent<Counter>();
  o->addComponent<OnTeardown>()->fn = [](OnTeardown& t) { t.gameObject().addComponent<Counter>(); };
  // This only queues the object; its hook runs inside the step below, when the pending
  // destructions are carried out.
  h.scene().destroy(o);
  h.step();
  EXPECT_EQ(h.scene().objectCount(), 0u);
}

TEST(TeardownHooks, ADyingSubtreeCannotBeReparentedOrGrown) {
  test::Harness h;
  auto* parent = h.scene().createObject("P");
  auto* child = h.scene().createObject("C", parent);
  // The raw child pointer may not be used once the step has destroyed the object, so the Ref is
  // what tells whether it is gone.
  eng::Ref<eng::GameObject> childRef(child);
  // The hook uses a raw pointer to the child, which relies on the child still existing while its
  // parent's onDestroy runs.
  parent->addComponent<OnTeardown>()->fn = [child](OnTeardown& t) {
    child->transform().setParent(nullptr);             // "keep the camera": refused while dying
    t.scene().createObject("Grown", &t.gameObject());  // made a root instead
  };
  h.scene().destroy(parent);
  h.step();
  EXPECT_FALSE(childRef) << "the child went with its parent";
  eng::GameObject* grown = h.scene().find("Grown");
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown->transform().parent(), nullptr);
  EXPECT_TRUE(h.log().contains("being destroyed"));
}

TEST(Hierarchy, ParentAndChildMustShareAScene) {
  test::Harness h;
  auto* here = h.scene().createObject("Here");
  auto* survivor = h.scene().createObject("Survivor");
  h.scene().markSurvivesLoad(survivor);
  // "Here" belongs to the loaded scene and the survivor to the persistent one. If the link were
  // made, the load below would destroy the survivor along with its parent, and the last check
  // would read a dead object.
  survivor->transform().setParent(here);
  EXPECT_EQ(survivor->transform().parent(), nullptr);
  EXPECT_TRUE(h.log().contains("different scenes"));
  ASSERT_TRUE(h.loadJson("Next", R"({"objects": []})"));
  EXPECT_TRUE(survivor->activeInHierarchy());
}

TEST(Passes, AnObjectMovedToTheSurvivingSceneMidPassSkipsNobody) {
  test::Harness h;
  auto* mover = h.scene().createObject("Mover")->addComponent<Counter>();
  auto* after = h.scene().createObject("After")->addComponent<Counter>();
  mover->onUpdate = [](Counter& c) {
    // The move happens on the first update only; later updates find the object already in the
    // persistent scene.
    if (&c.scene() != &c.engine().scenes().persistent())
      c.scene().markSurvivesLoad(&c.gameObject());
  };
  h.step(3);
  // Taking the mover out of the list being walked could shift "After" into the slot already
  // passed, leaving it at 2.
  EXPECT_EQ(after->updates, 3);
  // A value of 4 would mean the mover was updated twice in the frame of its move, once in each
  // scene.
  EXPECT_EQ(mover->updates, 3);
}

TEST(SceneRequests, TheNewestLoadWinsOverAnEarlierBackgroundLoad) {
  test::Harness h;
  h.engine().scenes().addSource("A", R"({"objects": [{"name": "InA"}]})");
  h.engine().scenes().addSource("B", R"({"objects": [{"name": "InB"}]})");
  auto a = h.engine().scenes().loadAsync("A");
  h.engine().scenes().load("B");
  // Several frames pass so that a late result of A would have the chance to replace B.
  for (int i = 0; i < 5; ++i) h.step();
  EXPECT_EQ(h.scene().name(), "B");
  // The overtaken request still finishes, as failed, so code polling its handle does not wait
  // forever.
  EXPECT_TRUE(a->isDone());
  EXPECT_TRUE(a->failed());
}

TEST(SceneRequests, HeadlessBackgroundLoadsSwitchOnTheFrameAfterTheRequest) {
  test::Harness h;
  h.engine().scenes().addSource("Next", R"({"objects": []})");
  auto load = h.engine().scenes().loadAsync("Next");
  h.step();
  EXPECT_TRUE(load->isDone()) << "fixed by frames, not by thread timing";
  EXPECT_EQ(h.scene().name(), "Next");
}

TEST(SceneRequests, LoadImmediatelyDuringAFrameWaitsForTheEndOfIt) {
  test::Harness h;
  h.engine().scenes().addSource("Next", R"({"objects": []})");
  auto* c = h.scene().createObject("C")->addComponent<Counter>();
  c->onUpdate = [](Counter& self) {
    // Switching scenes at this point would destroy the component whose update is still running, so
    // the switch is held back until the frame is over.
    if (self.updates == 1) self.engine().scenes().loadImmediately("Next");
  };
  h.step();
  EXPECT_EQ(h.scene().name(), "Next");
  EXPECT_TRUE(h.log().contains("called during a frame"));
}

TEST(SceneData, IntegersBeyond32BitsAreRefusedAlsoAsEventArguments) {
  struct Holder : eng::Component {
    int n = 0;
    eng::Event e;
    void take(int) {}
    static void reflect(eng::TypeBuilder<Holder>& t) {
      t.field("n", &Holder::n).field("e", &Holder::e).op("take", &Holder::take);
    }
  };
  test::HarnessOptions o;
  // The type has to be in the registry before any scene naming "Holder" is loaded, hence the setup
  // hook.
  o.setup = [](eng::Engine& e) { e.registry().add<Holder>("Holder"); };
  test::Harness h(o);
  // The number is 2^64 - 1; cut down to 32 bits it would quietly become -1.
  EXPECT_FALSE(h.loadJson(
      "Big",
      R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"n": 18446744073709551615}}]}]})"));
  // The argument is 2^32, whose low 32 bits are all zero, so a plain narrowing would call take(0)
  // instead of failing.
  EXPECT_FALSE(h.loadJson(
      "BigArg",
      R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"e": [{"target": "A", "component": "Holder", "op": "take", "arg": 4294967296}]}}]}]})"));
  EXPECT_TRUE(h.log().contains("out of 32-bit range"));
}

TEST(MainThreadQueue, AJobThatThrowsIsLoggedAndTheRestRun) {
  test::Harness h;
  int ran = 0;
  // The throwing job is posted first, so the second one runs only if the exception is caught per
  // job and not around the whole queue.
  h.engine().mainThread().post([] { throw std::runtime_error("completion failed"); });
  h.engine().mainThread().post([&] { ++ran; });
  h.step();
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(h.log().contains("completion failed"));
}

class PrefabCycles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "prefabs");
    // Each temporary stream closes at the end of its statement, so the files are complete before a
    // test builds its harness on them.
    std::ofstream(dir_ / "prefabs" / "loop.json")
        << R"({"name": "Loop", "children": [{"prefab": "loop"}]})";
    std::ofstream(dir_ / "prefabs" / "a.json") << R"({"name": "A", "children": [{"prefab": "b"}]})";
    std::ofstream(dir_ / "prefabs" / "b.json") << R"({"name": "B", "children": [{"prefab": "a"}]})";
    std::ofstream(dir_ / "prefabs" / "broken.json")
        << R"({"name": "Broken", "components": [{"type": "Nope"}]})";
  }
  test::TempDir dir_{"curbline-cycle"};
};

TEST_F(PrefabCycles, APrefabThatIncludesItselfIsRefused) {
  test::HarnessOptions o;
  o.assetsDir = dir_;
  test::Harness h(o);
  EXPECT_FALSE(h.loadJson("S", R"({"objects": [{"prefab": "loop"}]})"));
  EXPECT_TRUE(h.log().contains("prefab \"loop\" includes itself (loop -> loop)"));
  EXPECT_FALSE(h.loadJson("T", R"({"objects": [{"prefab": "a"}]})"));
  // The cycle is found through an intermediate prefab too, and the message spells out the whole
  // chain: a pulls in b, which pulls in a again.
  EXPECT_TRUE(h.log().contains("(a -> b -> a)"));
}

TEST_F(PrefabCycles, AFailedInstantiationLeavesOtherPendingDestructionsToTheEndOfTheFrame) {
  test::HarnessOptions o;
  o.assetsDir = dir_;
  test::Harness h(o);
  auto* doomed = h.scene().createObject("Doomed");
  eng::Ref<eng::GameObject> ref(doomed);
  h.scene().destroy(doomed);
  std::string error;
  eng::SceneLoader loader(h.engine(), h.scene());
  // "broken" names an unregistered component type, so it fails after the destruction above was
  // queued. Cleaning up by flushing the whole queue would take "Doomed" too early.
  EXPECT_EQ(loader.instantiatePrefab("broken", nullptr, error), nullptr);
  EXPECT_TRUE(ref) << "only the failed prefab's own objects go at once";
  h.step();
  EXPECT_FALSE(ref);
}

}  // namespace
