// Transforms, hierarchy and searches.
#include <gtest/gtest.h>

#include <functional>

#include <glm/gtc/epsilon.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "support/harness.h"

namespace {

bool near(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
  return glm::all(glm::epsilonEqual(a, b, eps));
}
bool near(glm::vec4 a, glm::vec4 b, float eps = 1e-4f) {
  return glm::all(glm::epsilonEqual(a, b, eps));
}

struct EulerCase {
  glm::vec3 degrees;
  glm::vec3 forward;  // where +z ends up
};

class EulerAngles : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerAngles, RoundTripAndTurnForwardTheEngineWay) {
  const EulerCase& c = GetParam();
  glm::quat q = eng::Transform::fromEuler(c.degrees);
  EXPECT_TRUE(near(q * glm::vec3(0, 0, 1), c.forward))
      << c.degrees.x << "," << c.degrees.y << "," << c.degrees.z;
  // Compares rotations, not angles: at a pitch of 90 degrees several angle triples give the same
  // rotation. q and -q also turn alike, hence the absolute value of the dot product.
  glm::quat back = eng::Transform::fromEuler(eng::Transform::toEuler(q));
  EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.f, 1e-5f);
}

// A positive yaw turns +z towards +x, a positive pitch tips it down. For {-30, 0, 0} forward is
// (0, sin 30, cos 30) = (0, 0.5, 0.866); for {10, 276.448, 5} its y is -sin 10 = -0.17365, and the
// roll leaves it alone.
INSTANTIATE_TEST_SUITE_P(
    Table, EulerAngles,
    ::testing::Values(EulerCase{{0, 0, 0}, {0, 0, 1}}, EulerCase{{0, 90, 0}, {1, 0, 0}},
                      EulerCase{{0, -90, 0}, {-1, 0, 0}}, EulerCase{{0, 180, 0}, {0, 0, -1}},
                      EulerCase{{90, 0, 0}, {0, -1, 0}},
                      EulerCase{{-30, 0, 0}, {0, 0.5f, 0.8660254f}},
                      EulerCase{{0, 0, 45}, {0, 0, 1}},
                      EulerCase{{10, 276.448f, 5}, {-0.97858f, -0.17365f, 0.11058f}},
                      EulerCase{{90, 30, 0}, {0, -1, 0}}));

TEST(Transforms, EulerAnglesReadBackInZeroTo360) {
  test::Harness h;
  auto* o = h.scene().createObject("O");
  o->transform().setLocalEulerAngles({0, -85.55f, 0});
  // -85.55 + 360 = 274.45: a negative angle comes back as its positive equivalent. Below, -142.9
  // reads back as 217.1.
  EXPECT_NEAR(o->transform().localEulerAngles().y, 274.45f, 1e-3f);
  o->transform().setLocalEulerAngles({0, 0, -142.9f});
  EXPECT_NEAR(o->transform().localEulerAngles().z, 217.1f, 1e-3f);
}

TEST(Transforms, ParentingKeepsWorldPoseOrLocalPose) {
  test::Harness h;
  auto* parent = h.scene().createObject("P");
  parent->transform().setPosition({10, 0, 0});
  parent->transform().setEulerAngles({0, 90, 0});
  auto* keepWorld = h.scene().createObject("W");
  keepWorld->transform().setPosition({1, 2, 3});
  keepWorld->transform().setParent(parent, true);
  EXPECT_TRUE(near(keepWorld->transform().position(), {1, 2, 3}));

  auto* keepLocal = h.scene().createObject("L");
  keepLocal->transform().setLocalPosition({0, 0, 1});
  // The local offset (0, 0, 1) is now read in the parent's frame: a yaw of 90 turns it into (1, 0,
  // 0), and the parent's position makes that (11, 0, 0).
  keepLocal->transform().setParent(parent, false);
  EXPECT_TRUE(near(keepLocal->transform().localPosition(), {0, 0, 1}));
  EXPECT_TRUE(near(keepLocal->transform().position(), {11, 0, 0}));
  EXPECT_EQ(parent->transform().children().size(), 2u);

  // Back at the root with the world pose kept, so the local position has to become (11, 0, 0) too.
  keepLocal->transform().setParent(nullptr, true);
  EXPECT_TRUE(near(keepLocal->transform().position(), {11, 0, 0}));
  EXPECT_EQ(h.scene().roots().size(), 2u);  // P and L; W stays under P

  parent->transform().setParent(keepWorld);  // would be a cycle: refused
  EXPECT_EQ(parent->transform().parent(), nullptr);
}

// World poses are kept between reads: after any change up the chain, what a grandchild reports
// must equal its pose composed afresh from every local transform.
struct ChainChange {
  const char* name;
  std::function<void(eng::GameObject& root, eng::GameObject& mid, eng::GameObject& leaf,
                     eng::GameObject& other)>
      change;
};

class ChainChanges : public ::testing::TestWithParam<ChainChange> {};

// The reference answer: translate, rotate, scale, with the parent's matrix on the left. It reads
// local values and parent links and no world pose, so a stale kept pose can't slip into it.
glm::mat4 composed(const eng::Transform& t) {
  glm::mat4 local = glm::translate(glm::mat4(1.f), t.localPosition()) *
                    glm::mat4_cast(t.localRotation()) * glm::scale(glm::mat4(1.f), t.localScale());
  return t.parent() ? composed(t.parent()->transform()) * local : local;
}
// Rotations are multiplied apart from the matrices, whose columns carry scale and so can't serve
// as unit directions.
glm::quat composedRotation(const eng::Transform& t) {
  return t.parent() ? composedRotation(t.parent()->transform()) * t.localRotation()
                    : t.localRotation();
}

TEST_P(ChainChanges, ReadPosesFollowEveryChangeUpTheChain) {
  test::Harness h;
  auto* root = h.scene().createObject("Root");
  auto* mid = h.scene().createObject("Mid", root);
  auto* leaf = h.scene().createObject("Leaf", mid);
  auto* other = h.scene().createObject("Other");
  root->transform().setPosition({1, 2, 3});
  mid->transform().setLocalEulerAngles({0, 30, 0});
  leaf->transform().setLocalPosition({0, 0, 2});
  other->transform().setPosition({-5, 0, 0});
  other->transform().setLocalScale({2, 2, 2});
  const eng::Transform& t = leaf->transform();
  (void)t.position(), (void)t.rotation(), (void)t.inverseTransformPoint({0, 0, 0});  // kept now

  // The poses were read just before, so a change that fails to mark the leaf's kept pose as
  // outdated shows up in the checks below.
  GetParam().change(*root, *mid, *leaf, *other);

  glm::mat4 expected = composed(t);
  glm::vec3 at(expected[3]);
  EXPECT_TRUE(near(t.position(), at)) << GetParam().name;
  EXPECT_TRUE(near(t.localToWorld()[0], expected[0]) && near(t.localToWorld()[2], expected[2]));
  EXPECT_TRUE(near(t.forward(), composedRotation(t) * glm::vec3(0, 0, 1)));
  EXPECT_TRUE(near(t.inverseTransformPoint(at), {0, 0, 0}));
  EXPECT_TRUE(near(t.transformPoint({0, 0, 1}), glm::vec3(expected * glm::vec4(0, 0, 1, 1))));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChainChanges,
    ::testing::Values(
        ChainChange{"RootMoved",
                    [](auto& r, auto&, auto&, auto&) {
                      r.transform().setPosition({4, 0, -1});
                    }},
        ChainChange{"RootTurnedTwiceBetweenReads",
                    [](auto& r, auto&, auto& l, auto&) {
                      // The read between the two turns brings the kept pose up to date, so the
                      // second turn has to mark it outdated again.
                      r.transform().rotate({0, 45, 0});
                      (void)l.transform().position();
                      r.transform().rotate({10, 0, 0});
                    }},
        ChainChange{"MiddleScaled",
                    [](auto&, auto& m, auto&, auto&) {
                      // The leaf sits 2 along z, so the scale of 0.5 brings it to 1 from the
                      // middle, before the middle's yaw of 30 is applied.
                      m.transform().setLocalScale({1, 3, 0.5f});
                    }},
        ChainChange{"LeafMovedInWorldSpace",
                    [](auto&, auto&, auto& l, auto&) {
                      // Sets a world pose, from which the leaf's local values must be worked out
                      // against its turned parent; composed() then has to arrive back at (7, 7,
                      // 7). The quaternion takes w first, so this is no rotation.
                      l.transform().setPositionAndRotation({7, 7, 7}, glm::quat(1, 0, 0, 0));
                    }},
        ChainChange{"MiddleReparentedKeepingItsWorldPose",
                    [](auto&, auto& m, auto&, auto& o) { m.transform().setParent(&o, true); }},
        ChainChange{"MiddleReparentedKeepingItsLocalPose",
                    [](auto&, auto& m, auto&, auto& o) { m.transform().setParent(&o, false); }},
        ChainChange{"MiddleMadeARootThenItsOldParentMoved",
                    [](auto& r, auto& m, auto&, auto&) {
                      // Once detached, the middle must not follow the old parent's move to x =
                      // 100.
                      m.transform().setParent(nullptr, false);
                      r.transform().setPosition({100, 0, 0});
                    }},
        ChainChange{"NewParentMovedAfterReparenting",
                    [](auto&, auto& m, auto&, auto& o) {
                      m.transform().setParent(&o, false);
                      (void)m.transform().position();
                      // Other becomes the leaf's ancestor through the middle, so its later scale
                      // has to reach a leaf that was not below it when the chain was built.
                      o.transform().setLocalScale({1, 1, 4});
                    }}),
    [](const auto& p) { return p.param.name; });

TEST(Transforms, LookAtPointsForwardAtTheTarget) {
  test::Harness h;
  auto* o = h.scene().createObject("O");
  o->transform().setPosition({0, 0, 0});
  o->transform().lookAt({5, 0, 5});
  EXPECT_TRUE(near(o->transform().forward(), glm::normalize(glm::vec3(1, 0, 1))));
  EXPECT_TRUE(near(o->transform().up(), {0, 1, 0}));
  // With up along y, right is up x forward: (0, 1, 0) x (1, 0, 1) = (1, 0, -1), then normalised.
  EXPECT_TRUE(near(o->transform().right(), glm::normalize(glm::vec3(1, 0, -1))));
}

TEST(Transforms, ParentingUnderAnInactiveObjectSwitchesTheChildOff) {
  test::Harness h;
  auto* off = h.scene().createObject("Off");
  off->setActive(false);
  auto* child = h.scene().createObject("C");
  child->transform().setParent(off);
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
}

// activeInHierarchy is kept rather than worked out on each call; after every kind of change it
// must still agree with a walk up the parents.
TEST(Transforms, ActiveInHierarchyFollowsEveryChangeOfFlagsAndParents) {
  test::Harness h;
  auto& s = h.scene();
  auto* a = s.createObject("A");
  auto* b = s.createObject("B", a);
  auto* c = s.createObject("C", b);
  std::vector<eng::GameObject*> all{a, b, c};
  // Recomputes the answer from the objects' own flags: false at the first inactive one on the way
  // up.
  auto walk = [](const eng::GameObject* o) {
    for (; o; o = o->transform().parent())
      if (!o->activeSelf()) return false;
    return true;
  };
  // The steps build on each other, so their order matters: D enters the list as its fourth entry
  // in one step, and a later step uses all[3].
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"A off", [&] { a->setActive(false); }},
      {"B off under an inactive A", [&] { b->setActive(false); }},
      {"A on, B still off", [&] { a->setActive(true); }},
      {"B on", [&] { b->setActive(true); }},
      {"A off, then D created under it",
       [&] {
         a->setActive(false);
         all.push_back(s.createObject("D", a));
       }},
      {"C moved to the root", [&] { c->transform().setParent(nullptr); }},
      {"C moved under D in the inactive A", [&] { c->transform().setParent(all[3]); }},
      {"A on again", [&] { a->setActive(true); }},
  };
  for (const auto& [what, step] : steps) {
    step();
    for (eng::GameObject* o : all)
      EXPECT_EQ(o->activeInHierarchy(), walk(o)) << what << ": " << o->path();
  }
}

struct Marker : eng::Component {
  static void reflect(eng::TypeBuilder<Marker>&) {}
};

TEST(Searches, ByNamePathTagAndTypeSkipInactiveUnlessAsked) {
  test::Harness h;
  auto& s = h.scene();
  auto* a = s.createObject("A");
  auto* b = s.createObject("B", a);
  auto* hidden = s.createObject("Hidden");
  hidden->setTag("Player");
  hidden->addComponent<Marker>();
  // Hidden matches the tag and the type as well, so being inactive is the reason it is left out.
  // Asked for inactive ones too, the Marker count goes from 2 to 3.
  hidden->setActive(false);
  b->setTag("Player");
  b->addComponent<Marker>();
  // Two on one object: a search for all has to count both, one for a single result has to return
  // the first.
  b->addComponent<Marker>();

  EXPECT_EQ(s.find("B"), b);
  EXPECT_EQ(s.find("A/B"), b);
  EXPECT_EQ(s.find("Hidden"), nullptr);
  EXPECT_EQ(s.findWithTag("Player"), b);
  EXPECT_EQ(s.findAllWithTag("Player").size(), 1u);
  EXPECT_EQ(s.findObjectOfType<Marker>(), b->getComponent<Marker>());
  EXPECT_EQ(s.findObjectsOfType<Marker>().size(), 2u);
  EXPECT_EQ(s.findObjectsOfType<Marker>(true).size(), 3u);
  EXPECT_EQ(a->getComponentInChildren<Marker>(), b->getComponent<Marker>());
  // The search starts at the object itself; A above it has no Marker.
  EXPECT_EQ(b->getComponentInParent<Marker>(), b->getComponent<Marker>());
  EXPECT_EQ(a->findChild("B"), b);
  EXPECT_EQ(b->path(), "A/B");
}

TEST(Handles, AStaleHandleIsDetectedEvenWhenItsSlotIsReused) {
  test::Harness h;
  auto* first = h.scene().createObject("First");
  eng::Ref<eng::GameObject> stale(first);
  h.scene().destroy(first);
  // Destruction takes effect at the end of a frame, so the slot isn't free before this step.
  h.step();
  auto* second = h.scene().createObject("Second");  // likely takes the freed slot
  EXPECT_FALSE(stale);
  EXPECT_EQ(stale.get(), nullptr);
  EXPECT_TRUE(eng::Ref<eng::GameObject>(second));
}

}  // namespace

namespace {

TEST(Transforms, VersionGrowsWithEveryChangeUpTheChain) {
  test::Harness h;
  auto& s = h.scene();
  auto* grand = s.createObject("G");
  auto* parentA = s.createObject("A", grand);
  auto* parentB = s.createObject("B");
  auto* child = s.createObject("C", parentA);
  std::uint64_t seen = child->transform().version();
  // Compares with the version of the previous call and then stores the new one, so each check
  // covers just what happened since the check before it.
  auto changed = [&] {
    std::uint64_t now = child->transform().version();
    bool grew = now > seen;
    seen = now;
    return grew;
  };
  grand->transform().setPosition({1, 0, 0});
  EXPECT_TRUE(changed()) << "an ancestor moved";
  // The repeats raise A's count above B's. If the child's version were simply derived from its
  // present parents, the move to B could lower it.
  for (int i = 0; i < 3; ++i) parentA->transform().setLocalScale({1, 1, 1});
  EXPECT_TRUE(changed());
  child->transform().setParent(parentB, false);  // B changed less often than A did
  EXPECT_TRUE(changed()) << "re-parenting is a change";
  EXPECT_FALSE(changed()) << "nothing moved since";
}

}  // namespace
