// The five vehicle prefabs driven through their components on real Bullet, one fixed step a frame.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/object.h"
#include "platform/scene.h"
#include "vehiclekit/vehicle_physics.h"
#include "vehiclekit/vehicle_scene.h"

namespace vehiclekit {
namespace {

using testing::car;
using testing::ground;
using testing::prefabNames;
using testing::scene;
using testing::vehicleOptions;

// Puts one prefab car on the ground and brings it to rest. c stays null if the car has no
// controller, so tests check it before use; position() needs the object "Car" to exist.
struct Loaded {
  explicit Loaded(const std::string& prefab) : h(vehicleOptions()) {
    loaded = h.loadJson("Drive", scene({ground(), car(prefab, "Car")}));
    c = h.component<VehicleController>("Car");
    // One frame runs before the controller is used, so that the components have started up.
    h.step();
    // Settled on the springs in park, then in drive: at rest, about to creep.
    if (c && c->shiftToPark()) h.stepSeconds(1);
    if (c) c->startDrive();
  }
  glm::vec3 position() const { return h.object("Car")->transform().position(); }
  test::Harness h;
  bool loaded = false;
  VehicleController* c = nullptr;
};

class Prefab : public ::testing::TestWithParam<std::string> {};

TEST_P(Prefab, LoadsAsADrivableVehicleStandingOnItsWheels) {
  Loaded s(GetParam());
  ASSERT_TRUE(s.loaded) << s.h.log().lines().back();
  ASSERT_NE(s.c, nullptr);
  ASSERT_TRUE(s.c->valid()) << s.c->problem();
  EXPECT_EQ(s.h.object("Car")->tag(), "Player");
  ASSERT_EQ(s.c->wheels().size(), 4u);
  for (VehicleWheel* w : s.c->wheels()) {
    EXPECT_TRUE(w->grounded()) << w->gameObject().name();
    ASSERT_NE(w->contactObject(), nullptr);
    EXPECT_EQ(w->contactObject()->name(), "Ground");
    // The wheel's object is drawn where the physics has the wheel: resting on the road.
    EXPECT_NEAR(w->transform().position().y, w->radius(), 0.03f) << w->gameObject().name();
  }
  EXPECT_EQ(s.c->engineState(), EngineState::Running);
  // No frame has run since startDrive, so the creep hasn't begun to show in the speed.
  EXPECT_LT(s.c->speedKmh(), 0.2f);
  ASSERT_NE(s.h.component<VehicleSounds>("Car"), nullptr);
  EXPECT_NE(s.h.component<VehicleSounds>("Car")->source(VehicleSounds::Slot::EngineOn), nullptr);
  EXPECT_EQ(s.h.component<VehicleSounds>("Car")->skidCount(), 4);
}

// The tuning file is the one home of a car's mass and wheels: the prefab gives none, and the
// vehicle is made from the file's figures.
TEST_P(Prefab, TakesItsMassAndItsWheelsFromItsTuningFile) {
  // Doesn't use Loaded, which steps at once: the first half of this test must see the wheels
  // before any frame has run.
  test::Harness h(vehicleOptions());
  ASSERT_TRUE(h.loadJson("Drive", scene({ground(), car(GetParam(), "Car", 3, 0.8f, -4)})));
  VehicleTuning file;
  std::string error;
  ASSERT_TRUE(loadStockTuning(h.engine().assetsDir(), GetParam(), file, error)) << error;
  auto* c = h.component<VehicleController>("Car");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->rigidbody()->mass(), file.massKg);
  ASSERT_EQ(c->wheels().size(), file.wheels.size());
  for (std::size_t i = 0; i < file.wheels.size(); ++i) {
    const WheelDef& d = file.wheels[i];
    const VehicleWheel& w = *c->wheels()[i];
    SCOPED_TRACE(w.gameObject().name());
    const float spring = d.suspensionLength > 0 ? d.suspensionLength : file.suspensionRestLength;
    // Compared exactly, since the position follows from the file's figures by the same
    // subtraction.
    EXPECT_EQ(w.transform().localPosition(),
              glm::vec3(d.connection.x, d.connection.y - spring, d.connection.z))
        << "placed at rest before the first step";
    EXPECT_EQ(w.radius(), d.radius);
    EXPECT_EQ(w.width(), d.width);
    EXPECT_EQ(w.suspensionLength(), spring);
    EXPECT_EQ(w.steered(), d.steered);
    EXPECT_EQ(w.driven(), d.driven);
    EXPECT_EQ(w.handbrake(), d.handbrake);
  }
  h.step();
  ASSERT_TRUE(c->valid()) << c->problem();
  for (std::size_t i = 0; i < file.wheels.size(); ++i) {
    const WheelDef &d = file.wheels[i], &driven = c->physics()->tuning().wheels[i];
    // The mounting points get a small tolerance here, while inertia and mass must match the file
    // exactly.
    EXPECT_NEAR(driven.connection.x, d.connection.x, 1e-5f) << i;
    EXPECT_NEAR(driven.connection.y, d.connection.y, 1e-5f) << i;
    EXPECT_NEAR(driven.connection.z, d.connection.z, 1e-5f) << i;
    EXPECT_EQ(driven.inertia, d.inertia) << i;
  }
  EXPECT_EQ(c->physics()->tuning().massKg, file.massKg);
}

TEST_P(Prefab, AcceleratesAndBrakesWithinItsTuningBands) {
  Loaded s(GetParam());
  ASSERT_TRUE(s.c && s.c->valid());
  const VehicleTuning& t = s.c->physics()->tuning();
  // In these calls the first argument is the throttle, the second the brake and the last the
  // steering, positive to the right.
  s.c->setInput(1, 0, 0, 0);
  int frames = 0;
  // Ends after 1000 frames, so a car that never reaches 50 km/h reads as 20 s instead of hanging
  // the test.
  while (s.c->speedKmh() < 50 && frames < 1000) {
    s.h.step();
    ++frames;
  }
  // Frames turn into seconds at one 0.02 s step each: 150 frames are 3 s.
  const float seconds = frames * 0.02f;
  EXPECT_GE(seconds, t.accel0to50MinS);
  EXPECT_LE(seconds, t.accel0to50MaxS);
  EXPECT_GT(s.position().z, 5.f);  // forward is +z
  EXPECT_LT(std::fabs(s.position().x), 0.5f);

  // Taken before the brake goes on, so the distance covers the whole stop. The 1000 frames below
  // again limit the wait to 20 s.
  const glm::vec3 from = s.position();
  s.c->setInput(0, 1, 0, 0);
  s.h.stepUntil([&] { return s.c->forwardSpeed() < 0.05f; }, 1000);
  const float distance = glm::length(s.position() - from);
  EXPECT_GE(distance, t.brake50to0MinM);
  EXPECT_LE(distance, t.brake50to0MaxM);
}

TEST_P(Prefab, SteersRightTowardsPlusX) {
  Loaded s(GetParam());
  ASSERT_TRUE(s.c && s.c->valid());
  s.c->setInput(0.4f, 0, 0, 1);
  s.h.stepSeconds(2);
  EXPECT_GT(s.position().x, 0.5f);
  // Checks the heading as well as the position, so a car that merely slid sideways would not pass.
  EXPECT_GT(s.h.object("Car")->transform().forward().x, 0.2f);
}

// The prefab's name becomes the end of the test name, so it must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Vehicles, Prefab, ::testing::ValuesIn(prefabNames()),
                         [](const auto& p) { return p.param; });

}  // namespace
}  // namespace vehiclekit

namespace vehiclekit {
namespace {

/// Scripted keyboard driving of the sports car for 12 s; the final poses of body and wheels.
std::vector<float> scriptedDrive() {
  test::Harness h(testing::vehicleOptions());
  // A failed load gives an empty result, which the test catches by its size.
  if (!h.loadJson("Drive", testing::scene({testing::ground(), testing::car("sports_car", "Car")})))
    return {};
  auto in = h.host().input();
  for (int f = 0; f < 600; ++f) {
    const float t = static_cast<float>(f) * 0.02f;
    // Full ahead for 6 s, then the axis fully back for 2 s, then a gentle 0.4 to the end, so that
    // the run covers pulling away, slowing and driving on.
    in.setAxis("Vertical", t < 6 ? 1.f : (t < 8 ? -1.f : 0.4f));
    in.setAxis("Horizontal", std::sin(t * 1.3f));
    // A half-second pull on the handbrake between 9 and 9.5 s, while the car is also being
    // steered.
    in.setAxis("Handbrake", t > 9 && t < 9.5f ? 1.f : 0.f);
    h.step();
  }
  std::vector<float> out;
  for (const char* path : {"Car", "Car/WheelFL", "Car/WheelRR"}) {
    const eng::Transform& tr = h.object(path)->transform();
    const glm::vec3 p = tr.position();
    const glm::quat q = tr.rotation();
    // Seven numbers for each object, position then rotation, so three objects give 21.
    out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
  }
  return out;
}

TEST(VehicleComponentDeterminism, SameScriptedInputsGiveBitIdenticalPoses) {
  const std::vector<float> a = scriptedDrive();
  const std::vector<float> b = scriptedDrive();
  // Must stop the test on a wrong size: two empty runs would otherwise compare as equal, and the
  // reads of a[0] and a[2] below would go past the end.
  ASSERT_EQ(a.size(), 21u);
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
  // Elements 0 and 2 are the body's x and z. Two cars that never moved would also match bit for
  // bit.
  EXPECT_GT(std::fabs(a[0]) + std::fabs(a[2]), 20.f);  // it really went somewhere
}

}  // namespace
}  // namespace vehiclekit
