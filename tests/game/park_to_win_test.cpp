// The whole road to a win on the package's own pieces: a vehicle settles on the level's start
// spot, its wheels park themselves on the objects named "Base", the finish pad turns green, and
// park on the dashboard gear button completes the level and pays its reward.

#include <gtest/gtest.h>

#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_triggers.h"
#include "game/shared/pref_keys.h"
#include "game/support/game_fixture.h"
#include "game/vehicle/ui_dashboard_button.h"
#include "game/vehicle/vehicle_adaptations.h"
#include "platform/color.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/preferences.h"
#include "platform/render.h"
#include "platform/vehicle.h"

namespace {

namespace keys = game::keys;

// The road's top is at y = 0 and every "Base" slab's top at y = 0.02. The vehicle (level 6: yaw 0,
// facing +z) has its wheels at x = +-0.8, z = +-1.35.
const char* kRoad =
    R"({"name": "Road", "position": [0, -0.5, 0], "components": [
        {"type": "BoxCollider", "fields": {"size": [200, 1, 200]}}]})";
const char* kFullBase =
    R"({"name": "Base", "position": [0, -0.04, 0], "components": [
        {"type": "BoxCollider", "fields": {"size": [8, 0.12, 8]}}]})";
// Under both front wheels and the rear left one; the rear right wheel stands on the road.
const char* kBaseMissingRearRight =
    R"({"name": "Base", "position": [0, -0.04, 1.5], "components": [
        {"type": "BoxCollider", "fields": {"size": [8, 0.12, 3]}}]},
       {"name": "Base", "position": [-2, -0.04, -1.5], "components": [
        {"type": "BoxCollider", "fields": {"size": [4, 0.12, 3]}}]})";
const char* kDash =
    R"({"name": "Dash", "children": [
        {"name": "Gear", "components": [{"type": "UIDashboardButton", "fields": {
          "_buttonType": 7, "gearImages": ["Dash/D", "Dash/R", "Dash/P"],
          "animImage": "Dash/Hint", "gameManager": "Level"}}]},
        {"name": "D"}, {"name": "R", "active": false}, {"name": "P", "active": false},
        {"name": "Hint", "active": false}]})";

class ParkToWin : public test::GameTest {
 protected:
  void startOn(const char* base) {
    start();
    game::installVehicleAdaptations(h().engine());
    h().prefs().setInt(keys::kCurrentLevel, 6);
    h().prefs().setInt(keys::kPlayerCarSelected, 1);
    h().prefs().setInt(keys::kTotalScore, 250);
    test::GameplaySceneOptions options;
    options.packageCars = true;
    options.gearButton = false;
    options.extraObjects = std::string("[") + kRoad + "," + base + "," + kDash + "]";
    loadGameplay(options);
  }
  std::vector<bool> wheelFlags() {
    std::vector<bool> flags;
    for (auto* w : get<vehiclekit::VehicleController>("Cars/Car1")->wheels())
      flags.push_back(w->isParked);
    return flags;
  }
  eng::Color pad() { return get<eng::MeshRenderer>("Pad")->material().color; }
};

TEST_F(ParkToWin, AllWheelsOnTheBaseThenParkPaysTheReward) {
  startOn(kFullBase);
  ASSERT_TRUE(h().stepUntil([] { return CheckCompletion::parked; }, 200))
      << "the wheels never came to rest on the base";
  h().step();
  EXPECT_EQ(wheelFlags(), std::vector<bool>(4, true));
  EXPECT_EQ(pad(), eng::Color::green());
  EXPECT_TRUE(active("Dash/Hint")) << "the gear button shows its park hint";

  ASSERT_TRUE(h().call("Dash/Gear", "UIDashboardButton", "GearDir", 2));
  ASSERT_TRUE(h().call("Dash/Gear", "UIDashboardButton", "GearDir", 2)) << "pressed twice";
  run(1.1f);
  const int expected = 250 + 1700;
  EXPECT_EQ(h().prefs().getInt(keys::kTotalScore), expected);
  EXPECT_EQ(h().log().count("total score is: " + std::to_string(expected)), 1);
  EXPECT_EQ(h().prefs().getInt(keys::unlockedLevel(7)), 1);
  EXPECT_TRUE(active("UI/CompletePanel"));
  EXPECT_TRUE(active("Dash/P"));
  EXPECT_TRUE(get<eng::Rigidbody>("Cars/Car1")->isKinematic());
}

TEST_F(ParkToWin, ThreeOfFourWheelsOnTheBaseLeaveThePadYellowAndParkDoesNothing) {
  startOn(kBaseMissingRearRight);
  run(2.f);
  EXPECT_EQ(wheelFlags(), (std::vector<bool>{true, true, true, false}));
  EXPECT_FALSE(CheckCompletion::parked);
  EXPECT_EQ(pad(), eng::Color::yellow());
  EXPECT_FALSE(active("Dash/Hint"));

  ASSERT_TRUE(h().call("Dash/Gear", "UIDashboardButton", "GearDir", 2));
  run(1.5f);
  EXPECT_FALSE(get<Managers::GameManager>("Level")->levelEnded());
  EXPECT_FALSE(active("UI/CompletePanel"));
  EXPECT_EQ(h().prefs().getInt(keys::kTotalScore), 250);
}

}  // namespace
