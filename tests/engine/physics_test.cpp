/*
 * Runs small scenes through the engine's physics and checks where bodies settle, which contact
 * hooks they hear, how they answer pushes and what rays hit. A shared fixture owns an engine with
 * a ground box and advances it in whole fixed steps. Recorder components append the hooks they
 * hear to one list in the fixture, which the tests then filter by receiver. Tables of cases cover
 * shapes, changes in mid-air, movers, removals and force modes. The later tests do without the
 * fixture: they hash a scripted run, apply fields by name, or load scenes from JSON through the
 * harness.
 */
#include "platform/physics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/norm.hpp>
#include <string>
#include <vector>

#include "engine/physics_world.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace {

using eng::BoxCollider;
using eng::Collider;
using eng::Collision;
using eng::GameObject;
using eng::Rigidbody;

// Writes each contact hook as "<receiver> <hook> <other>" into a shared list.
struct Recorder : eng::Component {
  // Not owned. It must be set before the first contact, because note() dereferences it unchecked;
  // the fixture's record() does so right after adding the component.
  std::vector<std::string>* out = nullptr;
  std::function<void(Collider&)> onEnter;  // runs after recording a trigger or collision enter
  // Filled by enters alone, so its size is the number of collision enters heard. The entries hold
  // raw pointers to the other side and are good only while those objects live.
  std::vector<Collision> collisions;

  void note(const char* hook, const GameObject& other) {
    out->push_back(gameObject().name() + " " + hook + " " + other.name());
  }
  void onTriggerEnter(Collider& other) override {
    note("trigger-enter", other.gameObject());
    if (onEnter) onEnter(other);
  }
  void onTriggerStay(Collider& other) override { note("trigger-stay", other.gameObject()); }
  void onTriggerExit(Collider& other) override { note("trigger-exit", other.gameObject()); }
  void onCollisionEnter(const Collision& c) override {
    note("collision-enter", *c.gameObject);
    // Stored before onEnter runs, so an action that removes the other object finds the entry
    // already complete.
    collisions.push_back(c);
    if (onEnter) onEnter(*c.collider);
  }
  void onCollisionStay(const Collision& c) override { note("collision-stay", *c.gameObject); }
  void onCollisionExit(const Collision& c) override { note("collision-exit", *c.gameObject); }
};

// An engine with an empty scene and a static ground box whose top face is y = 0.
class PhysicsTest : public ::testing::Test {
 protected:
  // The engine reads its data directory while it is being constructed, so dataDir_ has to be ready
  // by then.
  PhysicsTest() : engine_(makeConfig(dataDir_.path())) {
    ground_ = box("Ground", {0.f, -0.5f, 0.f}, {20.f, 1.f, 20.f});
  }

  static eng::EngineConfig makeConfig(const std::filesystem::path& dir) {
    eng::EngineConfig c;
    c.dataDir = dir;
    return c;
  }

  eng::Scene& scene() { return engine_.scene(); }
  void step(int frames = 1) {
    // A frame lasts exactly one fixed timestep, 0.02 s, so a frame is one simulation step and 50
    // of them make a second. The step counts in the tests rest on this. Zero frames is allowed and
    // does nothing.
    for (int i = 0; i < frames; ++i) eng::host(engine_).frame(eng::Time::kFixedDeltaTime);
  }

  // With a collider and no Rigidbody the object is static. The size is the full edge length, so
  // half of it is the distance from centre to face.
  GameObject* box(const std::string& name, glm::vec3 position, glm::vec3 size = glm::vec3(1.f)) {
    GameObject* o = scene().createObject(name);
    o->transform().setPosition(position);
    o->addComponent<BoxCollider>()->setSize(size);
    return o;
  }
  // The Rigidbody is what makes the box dynamic: it falls under gravity unless the test turns that
  // off or makes it kinematic.
  GameObject* body(const std::string& name, glm::vec3 position, glm::vec3 size = glm::vec3(1.f)) {
    GameObject* o = box(name, position, size);
    o->addComponent<Rigidbody>();
    return o;
  }
  Recorder* record(GameObject* o) {
    auto* r = o->addComponent<Recorder>();
    r->out = &events_;
    return r;
  }
  // Keeps the entries that begin with the receiver's name and cuts that name off, so "Car
  // trigger-enter Ground" becomes "trigger-enter Ground". The space in the prefix keeps "Car" from
  // matching a longer name such as "Cart". The order of events is kept.
  std::vector<std::string> eventsOf(const std::string& receiver) const {
    std::vector<std::string> out;
    for (const auto& e : events_)
      if (e.rfind(receiver + " ", 0) == 0) out.push_back(e.substr(receiver.size() + 1));
    return out;
  }

  // Must stay above engine_: members are constructed in the order of declaration, and engine_ is
  // built from this path. In reverse, the engine is destroyed before the directory object.
  test::TempDir dataDir_{"curbline-physics-test"};
  eng::Engine engine_;
  GameObject* ground_;
  std::vector<std::string> events_;
};

// ---------------------------------------------------------------------------------------------
// Resting on the ground, per shape: the height at which the object settles shows that size, radius,
// height, axis, centre offset and the object's scale all reach the simulated shape.

struct RestCase {
  const char* name;
  // Adds the colliders, and runs before the Rigidbody is added but after the scale is set.
  std::function<void(GameObject&)> build;
  glm::vec3 scale;
  // Height of the object's origin, which need not be the middle of the shape. It equals the
  // distance from the origin down to the lowest point of the scaled shape.
  float restY;
};

class RestTest : public PhysicsTest, public ::testing::WithParamInterface<RestCase> {};

TEST_P(RestTest, FallsOntoStaticGroundAndRests) {
  const RestCase& c = GetParam();
  GameObject* o = scene().createObject("Falling");
  o->transform().setPosition({0.f, 3.f, 0.f});
  o->transform().setLocalScale(c.scale);
  c.build(*o);
  auto* rb = o->addComponent<Rigidbody>();
  rb->setFreezeRotation(true);  // a lying capsule would roll away otherwise

  // Ten steps are 0.2 s, in which free fall covers about 0.2 m from y = 3.
  step(10);
  EXPECT_LT(o->transform().position().y, 2.8f) << "it should be falling";
  // Brings the total to 3 s, time enough to land and come to rest before position and speed are
  // checked.
  step(140);
  EXPECT_NEAR(o->transform().position().y, c.restY, 0.03f);
  EXPECT_LT(glm::length(rb->velocity()), 0.05f);
  EXPECT_NEAR(o->transform().position().x, 0.f, 1e-3f);
}

// Each expected height follows from the shape: a unit box rests at 1 / 2 = 0.5, a box scaled by 2
// in y at 1, a sphere of radius 0.5 scaled by 2 at 1, and a standing capsule of height 3, caps
// included, at 1.5.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RestTest,
    ::testing::Values(
        RestCase{"UnitBox", [](GameObject& o) { o.addComponent<BoxCollider>(); }, {1, 1, 1}, 0.5f},
        RestCase{"TallBoxBySize",
                 [](GameObject& o) {
                   o.addComponent<BoxCollider>()->setSize({1, 3, 1});
                 },
                 {1, 1, 1},
                 1.5f},
        RestCase{"BoxScaledByObject",
                 [](GameObject& o) { o.addComponent<BoxCollider>(); },
                 {1, 2, 1},
                 1.f},
        RestCase{"BoxWithCentreOffset",
                 [](GameObject& o) {
                   // The box reaches from 0 to 1 above the origin, so its bottom is level with the
                   // origin and the object rests at y = 0.
                   o.addComponent<BoxCollider>()->setCenter({0, 0.5f, 0});
                 },
                 {1, 1, 1},
                 0.f},
        RestCase{"SphereScaled",
                 [](GameObject& o) { o.addComponent<eng::SphereCollider>(); },
                 {2, 2, 2},
                 1.f},
        RestCase{"CapsuleStanding",
                 [](GameObject& o) { o.addComponent<eng::CapsuleCollider>()->setHeight(3.f); },
                 {1, 1, 1},
                 1.5f},
        RestCase{"CapsuleLyingAlongX",
                 [](GameObject& o) {
                   auto* c = o.addComponent<eng::CapsuleCollider>();
                   c->setHeight(3.f);
                   // Direction 0 is the x axis. The capsule then lies on its side, and its default
                   // radius of 0.5 sets the height instead of its length.
                   c->setDirection(0);
                 },
                 {1, 1, 1},
                 0.5f},
        RestCase{"ChildColliderFormsTheBody",
                 [](GameObject& o) {
                   GameObject* child = o.scene().createObject("Part", &o);
                   // The falling object has no collider of its own. The child's box is centred 1 m
                   // below it and reaches 0.5 m further, so the origin rests at 1.5.
                   child->transform().setLocalPosition({0, -1.f, 0});
                   child->addComponent<BoxCollider>();
                 },
                 {1, 1, 1},
                 1.5f},
        RestCase{
            "ConvexMeshOnDynamicBody",
            [](GameObject& o) {
              // A unit cube's corners; a dynamic body collides with their hull.
              std::vector<glm::vec3> v;
              // The three bits of i choose the sign on x, y and z. For example i = 5, binary 101,
              // gives (0.5, -0.5, 0.5).
              for (int i = 0; i < 8; ++i)
                v.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
              // Two triangles do not close the cube, but corners 0, 1, 4 and 5 span its whole
              // underside, so the hull has a flat bottom at -0.5 and rests like a unit box.
              o.addComponent<eng::MeshCollider>()->setTriangles(v, {0, 1, 2, 4, 5, 6});
            },
            {1, 1, 1},
            0.5f}),
    [](const auto& p) { return std::string(p.param.name); });

// Changes made to a falling box in mid-air reach the simulation.
struct ChangeCase {
  const char* name;
  std::function<void(GameObject&)> change;
  // A box that lands gets a band of 0.03 m around its resting height; one that should hang in the
  // air or fall through gets a wide range.
  float lowY, highY;  // where the object ends up, 2 s later
};

class RuntimeChangeTest : public PhysicsTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(RuntimeChangeTest, AppliesToTheFallingBody) {
  GameObject* b = body("Box", {0.f, 3.f, 0.f});
  // Keeps the box upright, so the final height depends on the change alone and not on how a tall
  // or off-centre box might tip over.
  b->getComponent<Rigidbody>()->setFreezeRotation(true);
  step(10);
  // The change has to meet the box in flight. After 0.2 s it has fallen about 0.2 m from y = 3,
  // well clear of the ground.
  ASSERT_GT(b->transform().position().y, 2.f);
  GetParam().change(*b);
  step(100);
  EXPECT_GE(b->transform().position().y, GetParam().lowY);
  EXPECT_LE(b->transform().position().y, GetParam().highY);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RuntimeChangeTest,
    ::testing::Values(
        ChangeCase{"Nothing", [](GameObject&) {}, 0.47f, 0.53f},
        ChangeCase{"TallerBox",
                   [](GameObject& o) {
                     o.getComponent<BoxCollider>()->setSize({1, 3, 1});
                   },
                   1.47f, 1.53f},
        ChangeCase{"ScaledObject",
                   [](GameObject& o) {
                     o.transform().setLocalScale({1, 3, 1});
                   },
                   1.47f, 1.53f},
        ChangeCase{"RaisedCentre",
                   [](GameObject& o) {
                     // Moves the box's bottom from 0.5 below the origin to 0.5 above it, so the
                     // origin ends up at y = -0.5, below the ground's surface.
                     o.getComponent<BoxCollider>()->setCenter({0, 1, 0});
                   },
                   -0.53f, -0.47f},
        ChangeCase{"TurnedTrigger",
                   [](GameObject& o) { o.getComponent<BoxCollider>()->setTrigger(true); }, -100.f,
                   -2.f},
        ChangeCase{"BodyDisabledLeavesAStaticBox",
                   [](GameObject& o) { o.getComponent<Rigidbody>()->setEnabled(false); }, 2.f, 3.f},
        ChangeCase{"NoGravity",
                   [](GameObject& o) {
                     auto* rb = o.getComponent<Rigidbody>();
                     rb->setUseGravity(false);
                     // By now the box falls at about 2 m/s. Turning gravity off does not stop it,
                     // and without this line it would reach the ground within the next 2 s.
                     rb->setVelocity(glm::vec3(0.f));
                   },
                   2.f, 3.f},
        ChangeCase{"HeavyDrag", [](GameObject& o) { o.getComponent<Rigidbody>()->setDrag(50.f); },
                   1.5f, 2.8f}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PhysicsTest, BoxRestsOnStaticTriangleMeshAndBadMeshDataIsLoggedNotCrashed) {
  // With the ground in place, a box that falls through the mesh would be caught at y = 0.5, the
  // same height at which a good mesh holds it.
  ground_->setActive(false);
  struct Case {
    std::vector<std::uint32_t> indices;
    bool holds;
  };
  // The mesh has four vertices, so index 7 in the second case points past the end, and the four
  // indices of the third are not a multiple of three.
  const Case cases[] = {
      {{0, 1, 2, 0, 2, 3}, true}, {{0, 1, 2, 0, 2, 7}, false}, {{0, 1, 2, 0}, false}};
  float x = 0.f;
  for (const Case& c : cases) {
    // Created inside the loop, so a message logged for one case cannot satisfy or spoil the check
    // of the next.
    eng::LogCapture log;
    GameObject* floor = scene().createObject("Floor");
    floor->transform().setPosition({x, 0.f, 0.f});
    auto* mesh = floor->addComponent<eng::MeshCollider>();
    mesh->setTriangles({{-2, 0, -2}, {-2, 0, 2}, {2, 0, 2}, {2, 0, -2}}, c.indices);
    GameObject* b = body("Box", {x, 2.f, 0.f});
    step(100);
    if (c.holds) {
      EXPECT_NEAR(b->transform().position().y, 0.5f, 0.02f);
      EXPECT_FALSE(log.contains("PHYSICS:"));
    } else {
      EXPECT_LT(b->transform().position().y, -1.f) << "a mesh with bad data must not collide";
      EXPECT_TRUE(log.contains("PHYSICS: mesh collider on \"Floor\""));
    }
    // Each floor is 4 m wide, so moving on by 10 m keeps a box from landing on an earlier case's
    // floor.
    x += 10.f;
  }
}

// ---------------------------------------------------------------------------------------------
// Triggers. A zone that overlaps the ground; a mover passes through it along x.

enum class Mover {
  KinematicBody,
  DynamicBody,
  KinematicTriggerBody,
  StaticCollider,
  DynamicTriggerBody
};

struct TriggerCase {
  const char* name;
  Mover mover;
  // Whether the zone and the mover should hear of each other. When false, both must stay silent.
  bool fires;
};

class TriggerTest : public PhysicsTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(TriggerTest, EnterOnceThenStayThenExitOnBothSides) {
  const TriggerCase& c = GetParam();
  // Reaches from y = -0.5 to 1.5 and so dips into the ground. The later check that the ground
  // hears nothing depends on this overlap.
  GameObject* zone = box("Zone", {0.f, 0.5f, 0.f}, {2.f, 2.f, 2.f});
  zone->getComponent<BoxCollider>()->setTrigger(true);
  record(zone);
  record(ground_);

  GameObject* mover = box("Mover", {-4.f, 1.f, 0.f}, {0.5f, 0.5f, 0.5f});
  // Dynamic movers are given a speed and left to the simulation; the other movers have their
  // position written before each step.
  bool byVelocity = c.mover == Mover::DynamicBody || c.mover == Mover::DynamicTriggerBody;
  if (c.mover != Mover::StaticCollider) {
    auto* rb = mover->addComponent<Rigidbody>();
    rb->setUseGravity(false);
    rb->setKinematic(!byVelocity);
    // At 5 m/s the 80 steps, 1.6 s, carry the mover 8 m, from x = -4 to 4. That matches the 0.1 m
    // per step of the movers placed by hand.
    if (byVelocity) rb->setVelocity({5.f, 0.f, 0.f});
  }
  // Covers a trigger meeting a trigger, which must report just as a trigger and a solid collider
  // do.
  if (c.mover == Mover::KinematicTriggerBody || c.mover == Mover::DynamicTriggerBody)
    mover->getComponent<BoxCollider>()->setTrigger(true);
  record(mover);

  for (int i = 0; i < 80; ++i) {
    if (!byVelocity) mover->transform().setPosition({-4.f + 0.1f * float(i + 1), 1.f, 0.f});
    step();
  }
  EXPECT_GT(mover->transform().position().x, 3.5f) << "the mover must have crossed the zone";

  EXPECT_TRUE(eventsOf("Ground").empty()) << "a static trigger never reports static ground";
  // The same sequence is expected on both sides, with the names swapped.
  for (auto [self, other] : {std::pair{"Zone", "Mover"}, std::pair{"Mover", "Zone"}}) {
    std::vector<std::string> got = eventsOf(self);
    if (!c.fires) {
      EXPECT_TRUE(got.empty()) << self << " got " << (got.empty() ? "" : got.front());
      continue;
    }
    // One enter, at least one stay and one exit. The mover overlaps the zone for about 2.5 m at
    // 0.1 m per step, so there are many stays in between.
    ASSERT_GE(got.size(), 3u) << self;
    EXPECT_EQ(got.front(), std::string("trigger-enter ") + other);
    EXPECT_EQ(got.back(), std::string("trigger-exit ") + other);
    // Walks the entries between the first and the last. Any of them that is not a stay, such as a
    // second enter or an early exit, fails here.
    for (std::size_t i = 1; i + 1 < got.size(); ++i)
      EXPECT_EQ(got[i], std::string("trigger-stay ") + other) << self << " event " << i;
  }
}

// The last row has no Rigidbody on either side. Moving a static collider by its transform through
// a static trigger reports nothing.
INSTANTIATE_TEST_SUITE_P(
    Movers, TriggerTest,
    ::testing::Values(TriggerCase{"KinematicBody", Mover::KinematicBody, true},
                      TriggerCase{"DynamicBody", Mover::DynamicBody, true},
                      TriggerCase{"KinematicTriggerBody", Mover::KinematicTriggerBody, true},
                      TriggerCase{"DynamicTriggerBody", Mover::DynamicTriggerBody, true},
                      TriggerCase{"StaticColliderMovedByTransform", Mover::StaticCollider, false}),
    [](const auto& p) { return std::string(p.param.name); });

// The body's own object hears what its parts touch, as the parts' objects do.
TEST_F(PhysicsTest, TriggerOnABodyReportsStaticGroundButNotItsOwnBody) {
  GameObject* car = body("Car", {0.f, 0.5f, 0.f});
  GameObject* sensor = scene().createObject("Sensor", car);
  sensor->addComponent<BoxCollider>()->setTrigger(true);
  // Half the height is 0.8, so from y = 0.5 the sensor reaches to -0.3, inside the ground. It also
  // encloses the car's own box, which gives a wrong report about the own body every chance to
  // appear.
  sensor->getComponent<BoxCollider>()->setSize({1.2f, 1.6f, 1.2f});  // reaches into the ground
  record(sensor);
  record(car);
  step(5);
  for (const char* receiver : {"Sensor", "Car"}) {
    std::vector<std::string> got = eventsOf(receiver);
    ASSERT_FALSE(got.empty()) << receiver;
    EXPECT_EQ(got.front(), "trigger-enter Ground") << receiver;
    // The receiver's name has been cut off by eventsOf, so "Car" found here could only be the
    // other side of a contact.
    for (const auto& e : got) EXPECT_EQ(e.find("Car"), std::string::npos) << receiver << ": " << e;
  }
  // The car's solid box also collides with the ground, so its collision entries are filtered out
  // before its list is compared with the sensor's.
  std::vector<std::string> carTriggers;
  for (const auto& e : eventsOf("Car"))
    if (e.rfind("trigger-", 0) == 0) carTriggers.push_back(e);
  EXPECT_EQ(carTriggers, eventsOf("Sensor"));
  // The sensor has no Rigidbody itself; its collider belongs to the one on the parent.
  EXPECT_EQ(sensor->getComponent<BoxCollider>()->attachedRigidbody(),
            car->getComponent<Rigidbody>());
}

// ---------------------------------------------------------------------------------------------
// Collisions

TEST_F(PhysicsTest, CollisionEnterNamesTheOtherObjectWithItsTagOnBothSides) {
  // The name is made to differ from the tag, so that a report which confuses the two cannot pass.
  ground_->setName("Base");
  ground_->setTag("Ground");
  GameObject* car = body("Car", {0.f, 2.f, 0.f});
  car->setTag("Player");
  Recorder* groundRec = record(ground_);
  Recorder* carRec = record(car);
  step(100);

  ASSERT_EQ(groundRec->collisions.size(), 1u) << "one enter while the box rests";
  ASSERT_EQ(carRec->collisions.size(), 1u);
  const Collision& seenByGround = groundRec->collisions[0];
  // Each side is handed the other one: the ground sees the car, with the car's collider and body.
  EXPECT_EQ(seenByGround.gameObject, car);
  EXPECT_TRUE(seenByGround.gameObject->compareTag("Player"));
  EXPECT_EQ(seenByGround.collider, car->getComponent<BoxCollider>());
  EXPECT_EQ(seenByGround.rigidbody, car->getComponent<Rigidbody>());
  const Collision& seenByCar = carRec->collisions[0];
  EXPECT_EQ(seenByCar.gameObject->name(), "Base");
  EXPECT_TRUE(seenByCar.gameObject->compareTag("Ground"));
  // The ground has a collider but no Rigidbody, so this is null and hooks must be ready for that.
  EXPECT_EQ(seenByCar.rigidbody, nullptr);

  // The box fell 1.5 m: it hits at about 5.4 m/s, pushed up by the ground.
  EXPECT_GT(seenByCar.normal.y, 0.99f);
  // The normal points from the other object towards the receiver, so the two reports of one
  // contact carry opposite normals.
  EXPECT_LT(seenByGround.normal.y, -0.99f);
  // The relative velocity is the receiver's minus the other's. For the car that is about -5.4 - 0,
  // for the ground 0 - (-5.4), hence the opposite signs.
  EXPECT_LT(seenByCar.relativeVelocity.y, -4.f);
  EXPECT_GT(seenByGround.relativeVelocity.y, 4.f);
  EXPECT_GT(seenByCar.impulse, 0.f);
  EXPECT_NEAR(seenByCar.point.y, 0.f, 0.05f);

  std::vector<std::string> got = eventsOf("Base");
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0], "collision-enter Car");
  // The box is still lying there, so the last entry is a stay and there is no exit.
  EXPECT_EQ(got.back(), "collision-stay Car");
}

// Two bodies of two parts each: the report names the parts that touch, on both bodies.
TEST_F(PhysicsTest, CollisionBetweenCompoundBodiesNamesThePartsThatTouch) {
  // Adds a child with a collider and a Recorder but no Rigidbody, so the collider becomes part of
  // the parent's body.
  auto part = [&](GameObject* parent, const char* name, glm::vec3 at) {
    GameObject* o = scene().createObject(name, parent);
    o->transform().setLocalPosition(at);
    o->addComponent<BoxCollider>();
    record(o);
  };
  GameObject* plank = scene().createObject("Plank");
  plank->transform().setPosition({0.f, 2.f, 0.f});
  plank->addComponent<Rigidbody>()->setKinematic(true);
  // The touching parts come second, so a mix-up with the first part of a body shows.
  part(plank, "Right", {1.5f, 0.f, 0.f});
  part(plank, "Left", {-1.5f, 0.f, 0.f});
  record(plank);
  GameObject* cube = scene().createObject("Cube");
  // The foot starts directly above the left part, whose top is at 2 + 0.5 = 2.5. With its own half
  // height of 0.5 it comes to rest at y = 3.
  cube->transform().setPosition({-1.5f, 3.5f, 0.f});
  cube->addComponent<Rigidbody>()->setFreezeRotation(true);
  part(cube, "Head", {0.f, 1.5f, 0.f});
  part(cube, "Foot", {0.f, 0.f, 0.f});
  record(cube);
  step(60);

  EXPECT_NEAR(cube->transform().position().y, 3.f, 0.03f) << "the foot rests on the left part";
  // Pairs of receiver and the object it must name. The bodies' own objects, Plank and Cube, hear
  // the contact too, and they are told the touching part of the other side rather than its body.
  const std::pair<const char*, const char*> touching[] = {
      {"Left", "Foot"}, {"Plank", "Foot"}, {"Foot", "Left"}, {"Cube", "Left"}};
  for (auto [self, other] : touching) {
    std::vector<std::string> got = eventsOf(self);
    ASSERT_FALSE(got.empty()) << self;
    EXPECT_EQ(got.front(), std::string("collision-enter ") + other) << self;
    // The same enter must not come again while the contact lasts.
    EXPECT_EQ(std::count(got.begin(), got.end(), got.front()), 1) << self;
  }
  // These parts belong to the touching bodies but touch nothing themselves, so nothing may be
  // reported to them.
  EXPECT_TRUE(eventsOf("Right").empty());
  EXPECT_TRUE(eventsOf("Head").empty());
}

TEST_F(PhysicsTest, DisabledColliderStopsReportingAndReportsEnterAgainWhenEnabled) {
  GameObject* b = body("Box", {0.f, 0.5f, 0.f});
  // The box starts exactly on the ground. Without gravity it stays there while its collider is
  // off, instead of sinking in.
  b->getComponent<Rigidbody>()->setUseGravity(false);
  record(ground_);
  step(3);
  ASSERT_EQ(eventsOf("Ground").front(), "collision-enter Box");
  // From here on the list shows only what happens after the collider is switched off.
  events_.clear();

  b->getComponent<BoxCollider>()->setEnabled(false);
  step(5);
  // Disabling ends the contact silently: neither a further stay nor an exit is reported.
  EXPECT_TRUE(events_.empty()) << events_.front();

  b->getComponent<BoxCollider>()->setEnabled(true);
  step(2);
  ASSERT_FALSE(events_.empty());
  // The pair was forgotten when the collider went off, so the contact begins afresh with an enter.
  EXPECT_EQ(events_.front(), "Ground collision-enter Box");
}

// Hooks that remove the other side. Nothing may be called on it afterwards, and the survivor gets
// neither a stay nor an exit for the pair.
enum class Removal { Destroy, Deactivate, DisableCollider };

struct RemovalCase {
  const char* name;
  bool trigger;
  Removal removal;
};

class RemovalTest : public PhysicsTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RemovalTest, HookThatRemovesTheOtherSideLeavesNoStaleCallbacks) {
  const RemovalCase& c = GetParam();
  // Its top is at 0.5 and the victim's underside starts at 1, so the victim falls half a metre
  // before they meet.
  GameObject* pad = box("Pad", {0.f, 0.25f, 0.f}, {2.f, 0.5f, 2.f});
  pad->getComponent<BoxCollider>()->setTrigger(c.trigger);
  Recorder* padRec = record(pad);
  record(pad);  // a second component on the pad, told after the one that removes the victim
  GameObject* victim = body("Victim", {0.f, 1.5f, 0.f});
  record(victim);
  // Tells whether the victim still exists after the run, when the raw pointer may no longer be
  // used.
  eng::Ref<GameObject> victimRef(victim);
  std::size_t removedAt = 0;  // events_ size when the pad removed the victim
  padRec->onEnter = [&](Collider& other) {
    // The pad has already noted the enter at this point, so the value is at least 1 and zero can
    // stand for "not removed yet".
    removedAt = events_.size();
    switch (c.removal) {
      case Removal::Destroy:
        scene().destroy(&other.gameObject());
        break;
      case Removal::Deactivate:
        other.gameObject().setActive(false);
        break;
      case Removal::DisableCollider:
        other.setEnabled(false);
        break;
    }
  };

  std::size_t endOfRemovalFrame = 0;
  for (int frame = 0; frame < 60; ++frame) {
    step();
    // Set once, after the frame in which the removal happened. Entries from that index on belong
    // to later frames.
    if (removedAt && !endOfRemovalFrame) endOfRemovalFrame = events_.size();
  }
  // Destruction waits for the end of the frame, so this step's enter still reaches everyone; a
  // removal that takes effect at once silences the pair for every later hook.
  std::string enter = std::string(c.trigger ? "trigger" : "collision") + "-enter Victim";
  // The pad has two Recorders. With Destroy both hear the enter, since the victim lasts until the
  // frame ends; with the other removals the second Recorder is not told any more.
  EXPECT_EQ(eventsOf("Pad"),
            std::vector<std::string>(c.removal == Removal::Destroy ? 2 : 1, enter));
  ASSERT_GT(removedAt, 0u);
  // Destroy is left out because the victim may still hear this step's enter after the pad has
  // asked for its removal.
  if (c.removal != Removal::Destroy) {
    for (std::size_t i = removedAt; i < events_.size(); ++i)
      EXPECT_NE(events_[i].rfind("Victim ", 0), 0u) << "stale: " << events_[i];
  }
  // In later frames the victim may appear neither as receiver nor as the other side, whatever the
  // kind of removal.
  for (std::size_t i = endOfRemovalFrame; i < events_.size(); ++i)
    EXPECT_EQ(events_[i].find("Victim"), std::string::npos) << "stale: " << events_[i];
  for (std::size_t i = 0; i < events_.size(); ++i)
    EXPECT_EQ(events_[i].find("-stay"), std::string::npos) << events_[i];
  if (c.removal == Removal::Destroy) {
    EXPECT_FALSE(victimRef) << "destroyed at the end of the frame";
    EXPECT_EQ(scene().find("Victim"), nullptr);
  }
  // No pair may be left in the world's bookkeeping, where a leftover could produce an exit for an
  // object that is gone.
  EXPECT_EQ(scene().physics().triggerPairCount() + scene().physics().collisionPairCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Removals, RemovalTest,
    ::testing::Values(RemovalCase{"TriggerDestroys", true, Removal::Destroy},
                      RemovalCase{"TriggerDeactivates", true, Removal::Deactivate},
                      RemovalCase{"TriggerDisablesCollider", true, Removal::DisableCollider},
                      RemovalCase{"CollisionDestroys", false, Removal::Destroy},
                      RemovalCase{"CollisionDeactivates", false, Removal::Deactivate}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------------------------
// Rigidbody controls

TEST_F(PhysicsTest, SwitchingAFallingBodyKinematicStopsItWhereItIs) {
  GameObject* b = body("Box", {0.f, 10.f, 0.f});
  auto* rb = b->getComponent<Rigidbody>();
  step(20);
  // After 20 steps, 0.4 s, free fall gives about 3.9 m/s, so there is real speed to lose when the
  // body turns kinematic.
  ASSERT_LT(rb->velocity().y, -3.f);
  rb->setKinematic(true);
  glm::vec3 stoppedAt = b->transform().position();
  // The speed is cleared by the switch itself, before another step runs.
  EXPECT_EQ(rb->velocity(), glm::vec3(0.f));
  step(20);
  EXPECT_EQ(b->transform().position(), stoppedAt);
  EXPECT_EQ(rb->velocity(), glm::vec3(0.f));

  // Dynamic again, it falls from rest: about g t^2 / 2 = 0.2 m in 0.2 s (1 m had it kept its
  // speed).
  rb->setKinematic(false);
  step(10);
  EXPECT_NEAR(stoppedAt.y - b->transform().position().y, 0.2f, 0.04f);
  // Six seconds cover the fall of roughly 9 m and leave the body time to settle and go to sleep.
  step(300);
  EXPECT_NEAR(b->transform().position().y, 0.5f, 0.03f);
  EXPECT_TRUE(rb->isSleeping()) << "kept awake while kinematic, free to sleep once dynamic again";
}

struct PushCase {
  float mass;
  glm::vec3 eulerDegrees;
};

class RelativeVelocityChangeTest : public PhysicsTest,
                                   public ::testing::WithParamInterface<PushCase> {};

TEST_P(RelativeVelocityChangeTest, MovesAlongItsOwnForwardAtThatSpeedWhateverTheMass) {
  GameObject* b = body("Train", {0.f, 5.f, 0.f});
  b->transform().setEulerAngles(GetParam().eulerDegrees);
  auto* rb = b->getComponent<Rigidbody>();
  // The mass must make no difference, as the call changes the velocity directly; the table runs
  // from 0.2 to 1500.
  rb->setMass(GetParam().mass);
  rb->setUseGravity(false);
  step();
  // Start and forward are read after a step with the new rotation, so the distance below is
  // measured from the simulated pose.
  glm::vec3 start = b->transform().position();
  glm::vec3 forward = b->transform().forward();

  rb->addRelativeVelocityChange({0.f, 0.f, 4.f});
  glm::vec3 v = rb->velocity();
  EXPECT_NEAR(glm::distance(v, forward * 4.f), 0.f, 1e-4f) << "at once, before the next step";
  step(25);
  glm::vec3 moved = b->transform().position() - start;
  // 25 steps are 0.5 s, and at 4 m/s that makes 2 m along the body's own forward axis.
  EXPECT_NEAR(glm::distance(moved, forward * 2.f), 0.f, 1e-3f);
}

// The turned and tilted rows would fail if the push were applied along the world's z axis instead
// of the body's.
INSTANTIATE_TEST_SUITE_P(Bodies, RelativeVelocityChangeTest,
                         ::testing::Values(PushCase{1.f, {0, 0, 0}}, PushCase{1.f, {0, 90, 0}},
                                           PushCase{0.2f, {0, 37, 0}}, PushCase{1500.f, {0, 37, 0}},
                                           PushCase{80.f, {-20, 210, 15}}));

TEST_F(PhysicsTest, KinematicBodyMovedByItsTransformPushesWithTheSpeedOfTheMove) {
  GameObject* crate = body("Crate", {0.f, 0.5f, 0.f});
  step(60);  // settle, and fall asleep
  // Its height of 0.8 around y = 0.5 leaves it 0.1 m clear of the ground, so it touches the crate
  // alone. Its front face starts 1 m short of the crate.
  GameObject* pusher = body("Pusher", {-2.f, 0.5f, 0.f}, {1.f, 0.8f, 2.f});
  auto* rb = pusher->getComponent<Rigidbody>();
  rb->setKinematic(true);
  Recorder* crateRec = record(crate);
  for (int i = 0; i < 50; ++i) {
    // 0.04 m per step of 0.02 s makes 2 m/s. The faces meet after about 25 steps, which leaves
    // another metre of pushing.
    pusher->transform().setPosition({-2.f + 0.04f * float(i + 1), 0.5f, 0.f});  // 2 m/s
    step();
  }
  // No velocity was ever set on the pusher; it is worked out from how far the transform moved in
  // the step.
  EXPECT_NEAR(rb->velocity().x, 2.f, 1e-3f);
  EXPECT_GT(crate->transform().position().x, 0.4f) << "the crate must have been shoved along";
  ASSERT_FALSE(crateRec->collisions.empty());
  // Searched for rather than taken from the front, because the crate may also report the ground it
  // stands on.
  auto hitByPusher = std::find_if(crateRec->collisions.begin(), crateRec->collisions.end(),
                                  [&](const Collision& c) { return c.gameObject == pusher; });
  ASSERT_NE(hitByPusher, crateRec->collisions.end());
  EXPECT_EQ(hitByPusher->rigidbody, rb);
  // The crate's speed minus the pusher's at first touch: 0 - 2.
  EXPECT_NEAR(hitByPusher->relativeVelocity.x, -2.f, 0.1f);
}

struct ForceCase {
  eng::ForceMode mode;
  float mass;
  float push;
  // Speed along x, starting from rest, which the push must leave after one step.
  float speedAfterOneStep;
};

class ForceModeTest : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModeTest, ChangesVelocityByModeAndMassForOneStepOnly) {
  const ForceCase& c = GetParam();
  GameObject* b = body("Puck", {0.f, 5.f, 0.f});
  auto* rb = b->getComponent<Rigidbody>();
  rb->setUseGravity(false);
  rb->setMass(c.mass);
  rb->addForce({c.push, 0.f, 0.f}, c.mode);
  step();
  EXPECT_NEAR(rb->velocity().x, c.speedAfterOneStep, 1e-4f);
  // Five more steps without a new call must leave the speed alone; a force kept from step to step
  // would go on adding to it.
  step(5);
  EXPECT_NEAR(rb->velocity().x, c.speedAfterOneStep, 1e-4f) << "a push is not repeated";
}

// Force is divided by the mass and acts for one step: 100 / 2 * 0.02 = 1 m/s. Acceleration ignores
// the mass: 100 * 0.02 = 2. Impulse is divided by the mass without the time: 3 / 2 = 1.5.
// VelocityChange is taken as it is, 3, for a mass of 2 and of 900 alike.
INSTANTIATE_TEST_SUITE_P(
    Modes, ForceModeTest,
    ::testing::Values(ForceCase{eng::ForceMode::Force, 2.f, 100.f, 100.f / 2.f * 0.02f},
                      ForceCase{eng::ForceMode::Acceleration, 2.f, 100.f, 100.f * 0.02f},
                      ForceCase{eng::ForceMode::Impulse, 2.f, 3.f, 1.5f},
                      ForceCase{eng::ForceMode::VelocityChange, 2.f, 3.f, 3.f},
                      ForceCase{eng::ForceMode::VelocityChange, 900.f, 3.f, 3.f}));

TEST_F(PhysicsTest, TeleportingAStaticColliderWakesWhatRestedOnIt) {
  // Stands at x = 30, beyond the ground's edge at x = 10, so nothing else can catch the box when
  // the shelf goes.
  GameObject* shelf = box("Shelf", {30.f, 1.f, 0.f}, {2.f, 0.2f, 2.f});
  // The shelf's top is at 1.1, so the box starts in its resting place and can fall asleep.
  GameObject* b = body("Box", {30.f, 1.6f, 0.f});
  step(200);
  ASSERT_TRUE(b->getComponent<Rigidbody>()->isSleeping()) << "a resting body goes to sleep";
  // Nothing touches the sleeping box in this move. If moving the shelf did not wake it, it would
  // stay hanging at y = 1.6.
  shelf->transform().setPosition({30.f, 50.f, 5.f});
  step(50);
  EXPECT_LT(b->transform().position().y, 1.f);
}

// ---------------------------------------------------------------------------------------------
// Raycasts

TEST_F(PhysicsTest, RaycastReportsTheNearestHitObject) {
  GameObject* crate = body("Crate", {0.f, 5.f, 0.f});
  crate->getComponent<Rigidbody>()->setKinematic(true);
  // A second part of the crate's body, reaching from x = 2.5 to 3.5. The crate's own box ends at
  // 0.5, so a ray down at x = 1.5 passes between them.
  GameObject* arm = scene().createObject("Arm", crate);
  arm->transform().setLocalPosition({3.f, 0.f, 0.f});
  arm->addComponent<BoxCollider>();
  GameObject* zone = box("Zone", {0.f, 5.f, 6.f}, {2.f, 2.f, 2.f});
  zone->getComponent<BoxCollider>()->setTrigger(true);

  struct Ray {
    const char* what;
    glm::vec3 origin, direction;
    float maxDistance;
    bool hitTriggers;
    const char* expected;  // object hit; null for a miss
    float distance;
  };
  // The distances run to the nearest face: from y = 10 to a top at 5.5 is 4.5, and from z = 10 it
  // is 3 to the zone's face at 7 and 9.5 to the crate's at 0.5. A direction or a maximum distance
  // of zero is a miss, not an error.
  const Ray rays[] = {
      {"down onto the body", {0, 10, 0}, {0, -1, 0}, 100, false, "Crate", 4.5f},
      {"unnormalised direction", {0, 10, 0}, {0, -7, 0}, 100, false, "Crate", 4.5f},
      {"down onto a child part of the body", {3, 10, 0}, {0, -1, 0}, 100, false, "Arm", 4.5f},
      {"down beside the body onto the ground", {1.5f, 10, 0}, {0, -1, 0}, 100, false, "Ground", 10},
      {"short of the body", {0, 10, 0}, {0, -1, 0}, 4, false, nullptr, 0},
      {"away from everything", {0, 10, 0}, {0, 1, 0}, 100, false, nullptr, 0},
      {"through a trigger", {0, 5, 10}, {0, 0, -1}, 100, false, "Crate", 9.5f},
      {"onto a trigger when asked", {0, 5, 10}, {0, 0, -1}, 100, true, "Zone", 3},
      {"zero direction", {0, 10, 0}, {0, 0, 0}, 100, false, nullptr, 0},
      {"zero distance", {0, 10, 0}, {0, -1, 0}, 0, false, nullptr, 0},
  };
  for (const Ray& r : rays) {
    SCOPED_TRACE(r.what);
    eng::RaycastHit hit;
    bool got =
        eng::Physics::raycast(scene(), r.origin, r.direction, r.maxDistance, hit, r.hitTriggers);
    ASSERT_EQ(got, r.expected != nullptr);
    // On a miss the hit is not looked at, and the row's distance has no meaning.
    if (!got) continue;
    EXPECT_EQ(hit.gameObject->name(), r.expected);
    // The object named is the one that carries the collider, so a ray onto the arm reports "Arm"
    // and not the crate that owns the body.
    EXPECT_EQ(&hit.collider->gameObject(), hit.gameObject);
    EXPECT_NEAR(hit.distance, r.distance, 1e-3f);
    EXPECT_NEAR(glm::distance(hit.point, r.origin + glm::normalize(r.direction) * r.distance), 0.f,
                1e-3f);
    // The rays meet the faces head on, so the normal must point straight back along the ray.
    EXPECT_NEAR(glm::dot(hit.normal, -glm::normalize(r.direction)), 1.f, 1e-4f);
  }

  // A teleported body is found where it now is, before any step.
  crate->transform().setPosition({-5.f, 5.f, 0.f});
  eng::RaycastHit hit;
  ASSERT_TRUE(eng::Physics::raycast(scene(), {-5.f, 10.f, 0.f}, {0, -1, 0}, 100, hit));
  EXPECT_EQ(hit.gameObject, crate);
  EXPECT_EQ(hit.rigidbody, crate->getComponent<Rigidbody>());

  // So is a part moved on its body, and after a step too.
  arm->transform().setLocalPosition({0.f, 0.f, 3.f});
  // Zero steps checks the cast straight after the move, one step checks that simulating does not
  // put the part back.
  for (int steps : {0, 1}) {
    step(steps);
    ASSERT_TRUE(eng::Physics::raycast(scene(), {-5.f, 10.f, 3.f}, {0, -1, 0}, 100, hit));
    EXPECT_EQ(hit.gameObject, arm);
    // With the crate at x = -5, the arm's earlier offset of 3 put it at x = -2. A ray there must
    // now reach the ground.
    ASSERT_TRUE(eng::Physics::raycast(scene(), {-2.f, 10.f, 0.f}, {0, -1, 0}, 100, hit));
    EXPECT_EQ(hit.gameObject, ground_) << "the part left its old place";
  }
}

// A thin pad lying on a large slab of ground (a parking base on the road): every ray that falls
// on the pad finds the pad, at its own height. Bullet's default convex ray test misses a large
// box by centimetres and would let the slab win over a pad only centimetres thick.
TEST_F(PhysicsTest, ARayFindsAThinPadLyingOnALargeSlab) {
  box("Slab", {0.f, -0.5f, 0.f}, {800.f, 1.f, 800.f});
  GameObject* pad = box("Pad", {-11.36f, 0.02f, -5.86f}, {5.6f, 0.04f, 2.7f});
  // A slight turn, so the pad is not aligned with the slab's axes.
  pad->transform().setLocalEulerAngles({0.f, 3.3f, 0.f});
  step();
  // The grid stays inside the pad's half sizes of 2.8 and 1.35, so none of these rays may miss it,
  // not even those near the rim.
  for (float dx = -2.4f; dx <= 2.4f; dx += 0.3f)
    for (float dz = -1.1f; dz <= 1.1f; dz += 0.22f) {
      // The grid point is given in the pad's own frame, so it turns with the pad. The ray starts 2
      // m higher and is 5 m long, so the slab's surface 0.04 m lower is within reach too and could
      // be reported by mistake.
      const glm::vec3 at = pad->transform().transformPoint({dx, 0.f, dz}) + glm::vec3(0, 2, 0);
      eng::RaycastHit hit;
      ASSERT_TRUE(eng::Physics::raycast(scene(), at, {0, -1, 0}, 5.f, hit));
      EXPECT_EQ(hit.gameObject, pad) << dx << ", " << dz << " found " << hit.gameObject->name();
      EXPECT_NEAR(hit.point.y, 0.04f, 1e-3f);
    }
}

// A kinematic body whose middle part is a triangle mesh of eight triangles: rays, contacts and
// trigger overlaps on any of its triangles name that part, not the part whose index equals the
// triangle's.
TEST_F(PhysicsTest, RaysAndContactsOnATriangleMeshPartNameThatPart) {
  GameObject* deck = scene().createObject("Deck");
  deck->transform().setPosition({0.f, 2.f, 0.f});
  deck->addComponent<Rigidbody>()->setKinematic(true);
  auto part = [&](const char* name, glm::vec3 at) {
    GameObject* o = scene().createObject(name, deck);
    o->transform().setLocalPosition(at);
    return o;
  };
  // The order of creation puts the strip in the middle. It has triangles 0 to 7 while the body has
  // parts 0 to 2, so using a triangle's index as a part's index would name a wrong part or none.
  part("BoxA", {-6.f, 0.f, 0.f})->addComponent<BoxCollider>();
  GameObject* strip = part("Strip", {0.f, 0.f, 0.f});
  std::vector<glm::vec3> vertices;
  std::vector<std::uint32_t> indices;
  for (std::uint32_t i = 0; i < 4; ++i) {  // four quads along x, from -2 to 2
    float x = -2.f + float(i);
    vertices.insert(vertices.end(), {{x, 0, -1}, {x, 0, 1}, {x + 1, 0, 1}, {x + 1, 0, -1}});
    // Each quad has four vertices of its own and is cut into two triangles along its diagonal. For
    // i = 1 the indices are 4, 5, 6 and 4, 6, 7.
    indices.insert(indices.end(), {4 * i, 4 * i + 1, 4 * i + 2, 4 * i, 4 * i + 2, 4 * i + 3});
  }
  strip->addComponent<eng::MeshCollider>()->setTriangles(vertices, indices);
  part("BoxC", {6.f, 0.f, 0.f})->addComponent<BoxCollider>();

  for (float x : {-6.f, -1.5f, -0.5f, 0.5f, 1.5f, 6.f}) {
    // At the middle of a quad the diagonal runs through z = 0, so the two z values hit its two
    // triangles. Over the four quads that reaches each of the eight.
    for (float z : {-0.25f, 0.25f}) {
      SCOPED_TRACE(testing::Message() << "ray at x " << x << ", z " << z);
      eng::RaycastHit hit;
      ASSERT_TRUE(eng::Physics::raycast(scene(), {x, 10.f, z}, {0, -1, 0}, 100, hit));
      EXPECT_EQ(hit.gameObject->name(), x < -5.f ? "BoxA" : x > 5.f ? "BoxC" : "Strip");
      EXPECT_EQ(hit.rigidbody, deck->getComponent<Rigidbody>());
    }
  }

  // Straddles the strip's surface at y = 2 and is narrow enough to touch that part alone.
  GameObject* zone = box("Zone", {0.5f, 2.f, 0.f}, {0.5f, 0.4f, 0.5f});
  zone->getComponent<BoxCollider>()->setTrigger(true);
  record(zone);
  // Falls onto the last quad. With a half height of 0.25 it comes to rest at 2.25.
  GameObject* crate = body("Crate", {1.5f, 3.f, 0.5f}, glm::vec3(0.5f));
  record(crate);
  record(strip);
  step(60);
  ASSERT_FALSE(eventsOf("Zone").empty());
  EXPECT_EQ(eventsOf("Zone").front(), "trigger-enter Strip");
  EXPECT_NEAR(crate->transform().position().y, 2.25f, 0.05f) << "rests on the strip";
  ASSERT_FALSE(eventsOf("Crate").empty());
  EXPECT_EQ(eventsOf("Crate").front(), "collision-enter Strip");
  // The strip hears of both neighbours in whatever order they come, so its list is searched
  // instead of compared.
  std::vector<std::string> seenByStrip = eventsOf("Strip");
  for (const char* e : {"collision-enter Crate", "trigger-enter Zone"})
    EXPECT_NE(std::find(seenByStrip.begin(), seenByStrip.end(), e), seenByStrip.end()) << e;
}

// ---------------------------------------------------------------------------------------------
// Determinism: a small stack pushed by script, run twice in fresh engines.

std::uint64_t runStack(float pushScale) {
  const test::TempDir dir("curbline-physics-test");
  eng::EngineConfig config;
  config.dataDir = dir.path();
  std::uint64_t hash = 1469598103934665603ull;
  {
    // The inner block ends the engine's life before the function returns and before the temporary
    // directory object goes.
    eng::Engine engine(config);
    eng::Scene& scene = engine.scene();
    GameObject* ground = scene.createObject("Ground");
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->setSize({20, 1, 20});
    std::vector<GameObject*> bodies;
    for (int i = 0; i < 6; ++i) {
      GameObject* o = scene.createObject("Block" + std::to_string(i));
      // Blocks stand one on top of the other, every second one 0.05 m to the side, which leaves
      // the stack slightly uneven.
      o->transform().setPosition({0.05f * float(i % 2), 0.5f + float(i), 0.f});
      o->addComponent<BoxCollider>();
      o->addComponent<Rigidbody>()->setMass(1.f + float(i));
      bodies.push_back(o);
    }
    GameObject* ball = scene.createObject("Ball");
    ball->transform().setPosition({-3.f, 0.5f, 0.f});
    ball->addComponent<eng::SphereCollider>();
    // Added after the six blocks, so bodies[4] and bodies[5] below are the two topmost blocks and
    // the ball is hashed last.
    bodies.push_back(ball);
    ball->addComponent<Rigidbody>();

    for (int frame = 0; frame < 240; ++frame) {
      // The pushes are tied to frame numbers and not to clock time, so two runs receive them in
      // the same steps.
      if (frame == 30) ball->getComponent<Rigidbody>()->setVelocity({8.f * pushScale, 0, 0});
      if (frame == 60)
        bodies[4]->getComponent<Rigidbody>()->addForce({0, 0, 6.f * pushScale},
                                                       eng::ForceMode::Impulse);
      // Applied in ten consecutive frames because a force lasts for one step only, and directed
      // along the block's own x axis, however it has turned by then.
      if (frame >= 90 && frame < 100)
        bodies[5]->getComponent<Rigidbody>()->addRelativeForce({40.f * pushScale, 0, 0});
      eng::host(engine).frame(eng::Time::kFixedDeltaTime);
    }
    float spread = 0.f;
    for (GameObject* o : bodies) {
      glm::vec3 p = o->transform().position();
      glm::quat q = o->transform().rotation();
      spread = std::max(spread, std::abs(p.x) + std::abs(p.z));
      float values[7] = {p.x, p.y, p.z, q.w, q.x, q.y, q.z};
      unsigned char bytes[sizeof values];
      std::memcpy(bytes, values, sizeof values);
      // Works on the raw bytes of position and rotation, so a difference in the last bit of one
      // float changes the result. Multiplying after each byte makes the order of the bytes count
      // as well.
      for (unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
    }
    EXPECT_GT(spread, 1.f) << "the pushes must have knocked the stack about";
  }
  return hash;
}

TEST(PhysicsDeterminism, SameScriptedPushesGiveTheSameFinalTransforms) {
  std::uint64_t first = runStack(1.f);
  std::uint64_t second = runStack(1.f);
  EXPECT_EQ(first, second);
  // Without this, a hash that ignored the simulation would pass the comparison above.
  EXPECT_NE(first, runStack(1.01f)) << "the hash must depend on the simulation";
}

// ---------------------------------------------------------------------------------------------
// Registration: scene files set the reflected fields by name.

struct NoResolve : eng::ResolveContext {
  // These lookups find nothing, which suffices here: the fields in the table hold numbers, flags
  // and vectors and refer to no object, clip or type.
  GameObject* findObject(std::string_view) override { return nullptr; }
  eng::AudioClip findClip(std::string_view) override { return nullptr; }
  const eng::TypeInfo* findType(std::string_view) override { return nullptr; }
};

TEST(PhysicsRegistry, ComponentsAreRegisteredWithTheirFields) {
  eng::Registry registry;
  eng::registerPhysicsComponents(registry);
  struct Field {
    const char* type;
    const char* field;
    const char* json;
    // Casts the component to its concrete class without a check, so a row's lambda must fit the
    // type named in that row.
    std::function<bool(eng::Component&)> check;
  };
  const Field fields[] = {
      {"Rigidbody", "mass", "1500",
       [](auto& c) { return static_cast<Rigidbody&>(c).mass() == 1500.f; }},
      {"Rigidbody", "isKinematic", "true",
       [](auto& c) { return static_cast<Rigidbody&>(c).isKinematic(); }},
      {"Rigidbody", "centerOfMass", "[0, -0.5, 0.25]",
       [](auto& c) {
         return static_cast<Rigidbody&>(c).centerOfMass() == glm::vec3(0, -0.5f, 0.25f);
       }},
      {"BoxCollider", "size", "[2, 3, 4]",
       [](auto& c) { return static_cast<BoxCollider&>(c).size() == glm::vec3(2, 3, 4); }},
      {"BoxCollider", "isTrigger", "true",
       [](auto& c) { return static_cast<Collider&>(c).isTrigger(); }},
      {"SphereCollider", "center", "[1, 0, 0]",
       [](auto& c) { return static_cast<Collider&>(c).center() == glm::vec3(1, 0, 0); }},
      {"CapsuleCollider", "direction", "2",
       [](auto& c) { return static_cast<eng::CapsuleCollider&>(c).direction() == 2; }},
      {"MeshCollider", "convex", "true",
       [](auto& c) { return static_cast<eng::MeshCollider&>(c).convex(); }},
  };
  NoResolve ctx;
  for (const Field& f : fields) {
    SCOPED_TRACE(std::string(f.type) + "." + f.field);
    const eng::TypeInfo* type = registry.find(f.type);
    ASSERT_NE(type, nullptr);
    const eng::FieldInfo* field = type->field(f.field);
    ASSERT_NE(field, nullptr);
    // Made straight from the registry and not added to an object, so applying these fields has to
    // work without a scene around the component.
    auto component = registry.create(*type);
    std::string error;
    // The value goes in as JSON through the field's own apply, and check then reads it back
    // through the ordinary getter.
    ASSERT_TRUE(field->apply(*component, nlohmann::json::parse(f.json), ctx, error)) << error;
    EXPECT_TRUE(f.check(*component));
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Scene data, and objects that survive a scene load.

TEST(PhysicsScenes, BodiesAndCollidersBuiltFromSceneDataSimulate) {
  test::Harness h;
  ASSERT_TRUE(h.loadJson("Yard", R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "fields": {"size": [20, 1, 20]}}]},
    {"name": "Crate", "position": [0, 4, 0], "scale": [1, 2, 1],
     "components": [{"type": "BoxCollider", "fields": {"center": [0, 0.25, 0]}},
                    {"type": "Rigidbody", "fields": {"mass": 40, "freezeRotation": true}}]},
    {"name": "Drone", "position": [5, 4, 0],
     "components": [{"type": "SphereCollider", "fields": {"radius": 0.5}},
                    {"type": "Rigidbody", "fields": {"useGravity": false}}]}
  ]})"));
  h.step(150);
  // Scaled twice in y and raised a quarter (half a metre once scaled): the bottom sits at y = 0.
  EXPECT_NEAR(h.object("Crate")->transform().position().y, 0.5f, 0.03f);
  // A mass of 40 has no effect on the resting height, so whether the field arrived has to be
  // checked by itself.
  EXPECT_FLOAT_EQ(h.component<Rigidbody>("Crate")->mass(), 40.f);
  EXPECT_NEAR(h.object("Drone")->transform().position().y, 4.f, 1e-5f) << "no gravity";
}

TEST(PhysicsScenes, BadFieldValuesAreLoggedAndTheSceneStillRuns) {
  test::Harness h;
  ASSERT_TRUE(h.loadJson("Odd", R"({"objects": [
    {"name": "Feather", "position": [0, 3, 0],
     "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "fields": {"mass": 0}}]},
    {"name": "Pill", "position": [3, 3, 0],
     "components": [{"type": "CapsuleCollider", "fields": {"direction": 7}}]}
  ]})"));
  // Both messages are expected straight after loading, before a step has run.
  EXPECT_TRUE(h.log().contains("PHYSICS: Rigidbody on \"Feather\" has mass 0"));
  EXPECT_TRUE(h.log().contains("PHYSICS: CapsuleCollider on \"Pill\" has direction 7"));
  h.step(20);
  EXPECT_LT(h.object("Feather")->transform().position().y, 3.f) << "still simulated";
  eng::RaycastHit hit;
  // The pill has no Rigidbody and is still at y = 3 after the steps. Lying along z, its end is at
  // z = 1, which is 4 m from the ray's start at z = 5.
  ASSERT_TRUE(eng::Physics::raycast(h.scene(), {3.f, 3.f, 5.f}, {0, 0, -1}, 10, hit));
  EXPECT_EQ(hit.gameObject, h.object("Pill"));
  EXPECT_NEAR(hit.distance, 4.f, 1e-3f) << "its 2 m lie along z, the nearest valid axis";
}

// Each scene has its own world: an object moved to the surviving scene leaves the colliders of
// the scene it came from, and goes on simulating through later loads.
TEST(PhysicsScenes, ABodyMovedToTheSurvivingSceneGoesOnInThatScenesWorld) {
  test::Harness h;
  ASSERT_TRUE(h.loadJson("First", R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "fields": {"size": [20, 1, 20]}}]},
    {"name": "Keeper", "position": [0, 3, 0],
     "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"}]}
  ]})"));
  h.step(100);
  GameObject* keeper = h.object("Keeper");
  ASSERT_NE(keeper, nullptr);
  // Shows that the two shared a world before the move, so the later fall can be put down to the
  // move.
  ASSERT_NEAR(keeper->transform().position().y, 0.5f, 0.03f) << "it landed on the ground";

  h.scene().markSurvivesLoad(keeper);
  // Half a second is enough to fall more than a metre from y = 0.5.
  h.step(25);
  eng::Scene& survivors = h.engine().scenes().persistent();
  EXPECT_LT(keeper->transform().position().y, 0.f) << "the ground is not in the surviving world";
  // The body is counted in one world only: the surviving scene has gained it and the scene it left
  // has none. The ground does not count, as it has no Rigidbody.
  EXPECT_EQ(survivors.physics().bodyCount(), 1u);
  EXPECT_EQ(h.scene().physics().bodyCount(), 0u);

  ASSERT_TRUE(h.loadJson("Second", R"({"objects": [{"name": "Sky"}]})"));
  float before = keeper->transform().position().y;
  h.step(5);
  EXPECT_LT(keeper->transform().position().y, before) << "still simulated after the load";
  eng::RaycastHit hit;
  glm::vec3 at = keeper->transform().position();
  ASSERT_TRUE(eng::Physics::raycast(survivors, at + glm::vec3(0, 5, 0), {0, -1, 0}, 10, hit));
  EXPECT_EQ(hit.gameObject, keeper);
  // The same ray in the newly loaded scene must miss, since its only object has no collider and
  // the keeper belongs to the other world.
  EXPECT_FALSE(eng::Physics::raycast(h.scene(), at + glm::vec3(0, 5, 0), {0, -1, 0}, 10, hit));
}
