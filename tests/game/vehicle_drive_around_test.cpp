// The drive-around scene with the game's hooks, as the app runs it: the sedan attaches to the
// on-screen controls, the gas button drives it, the camera button steps the chase camera, the
// steering scheme switches which controls show, and the dashboard display follows the car.

#include <gtest/gtest.h>

#include "game/install.h"
#include "game/vehicle/vehicle_adaptations.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "platform/vehicle_controls.h"
#include "support/harness.h"
#include "vehiclekit/vehicle_scene.h"

namespace {

using vehiclekit::VehicleSettings;

class DriveAround : public ::testing::Test {
 protected:
  void SetUp() override {
    VehicleSettings::reset();
    h_ = std::make_unique<test::Harness>(vehiclekit::testing::vehicleOptions([](eng::Engine& e) {
      game::registerComponents(e.registry());
      game::installVehicleAdaptations(e);
    }));
    ASSERT_TRUE(h_->load("DriveAround")) << h_->log().lines().back();
    h_->stepSeconds(1);  // settle on the springs
  }
  void TearDown() override {
    h_.reset();
    VehicleSettings::reset();
  }
  glm::vec2 centreOf(const std::string& path) {
    glm::ivec2 screen{h_->engine().device().screenWidth(), h_->engine().device().screenHeight()};
    return eng::uiScreenRect(*h_->object(path), screen).center();
  }
  void holdFor(const std::string& path, float seconds) {
    const glm::vec2 at = centreOf(path);
    h_->host().input().setPointer(at, true);
    h_->step();
    h_->stepSeconds(seconds);
    h_->host().input().setPointer(at, false);
    h_->step();
  }
  vehiclekit::VehicleController& car() {
    return *h_->component<vehiclekit::VehicleController>("PlayerCar");
  }

  std::unique_ptr<test::Harness> h_;
};

TEST_F(DriveAround, TheGasButtonDrivesTheSedanAndTheDashboardFollows) {
  auto* controls = h_->component<vehiclekit::MobileButtons>("Canvas/Controls");
  ASSERT_EQ(controls->vehicle(), &car());
  holdFor("Canvas/Controls/Throttle", 2.f);
  EXPECT_GT(car().speedKmh(), 15.f);
  const int shown = std::stoi(h_->component<eng::Text>("Canvas/Dashboard/Kmh")->text());
  EXPECT_NEAR(shown, car().speedKmh(), 3.f);
  EXPECT_NE(h_->component<eng::Text>("Canvas/Dashboard/Gear")->text(), "R");

  // Held at a standstill the brake would reverse, so only the slowing is checked.
  const float before = car().speedKmh();
  holdFor("Canvas/Controls/Brake", 0.5f);
  EXPECT_LT(car().speedKmh(), before * 0.7f);
  EXPECT_GT(car().forwardSpeed(), 0.f);
}

TEST_F(DriveAround, TheCameraButtonStepsTheChaseCamera) {
  auto* chase = h_->component<vehiclekit::ChaseCamera>("ChaseCamera");
  ASSERT_EQ(chase->view(), vehiclekit::ChaseView::ThirdPerson);
  h_->tap("Canvas/Controls/Camera");
  EXPECT_EQ(chase->view(), vehiclekit::ChaseView::FirstPerson);
}

TEST_F(DriveAround, TheSteeringWheelSchemeShowsTheWheelAndHidesTheArrows) {
  ASSERT_TRUE(h_->object("Canvas/Controls/Left")->activeInHierarchy());
  ASSERT_FALSE(h_->object("Canvas/Controls/Wheel")->activeInHierarchy());
  vehiclekit::MobileButtons::ChangeController(2);
  h_->step();
  EXPECT_FALSE(h_->object("Canvas/Controls/Left")->activeInHierarchy());
  EXPECT_FALSE(h_->object("Canvas/Controls/Right")->activeInHierarchy());
  EXPECT_TRUE(h_->object("Canvas/Controls/Wheel")->activeInHierarchy());
}

}  // namespace
