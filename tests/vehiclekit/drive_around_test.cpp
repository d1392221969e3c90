// The drive-around scene as shipped: it loads, the camera follows the sedan, the keyboard drives
// it, and the parking bay's Base is what the wheels report when the car stands on it.

#include <gtest/gtest.h>

#include "platform/object.h"
#include "platform/scene.h"
#include "vehiclekit/vehicle_scene.h"

namespace vehiclekit {
namespace {

TEST(DriveAroundScene, LoadsWithTheSedanTheCameraAndTheBay) {
  test::Harness h(testing::vehicleOptions());
  ASSERT_TRUE(h.load("DriveAround"));
  auto* c = h.component<VehicleController>("PlayerCar");
  ASSERT_NE(c, nullptr);
  h.stepSeconds(1);
  ASSERT_TRUE(c->valid()) << c->problem();
  EXPECT_EQ(c->tuningName(), "sedan");
  for (VehicleWheel* w : c->wheels()) EXPECT_TRUE(w->grounded());
  auto* chase = h.component<ChaseCamera>("ChaseCamera");
  ASSERT_NE(chase, nullptr);
  EXPECT_EQ(chase->target(), h.object("PlayerCar"));
  EXPECT_EQ(eng::Camera::main(h.engine()), h.component<eng::Camera>("ChaseCamera/MainCamera"));
  EXPECT_NE(h.object("Canvas"), nullptr);
  EXPECT_NE(h.component<eng::BoxCollider>("Base"), nullptr);

  h.host().input().setAxis("Vertical", 1);
  h.stepSeconds(2);
  EXPECT_GT(c->speedKmh(), 15.f);
  h.host().input().setAxis("Vertical", 0);

  // Placed in the bay, every wheel stands on Base.
  const glm::vec3 bay = h.object("Base")->transform().position();
  c->teleport(bay + glm::vec3(0, 0.75f, 0), glm::quat(1, 0, 0, 0));
  h.stepSeconds(1);
  for (VehicleWheel* w : c->wheels()) {
    ASSERT_NE(w->contactObject(), nullptr) << w->gameObject().name();
    EXPECT_EQ(w->contactObject()->name(), "Base") << w->gameObject().name();
  }
}

}  // namespace
}  // namespace vehiclekit
