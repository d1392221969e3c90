// --assets DIR reaches every reader of the assets folder, the vehicle package's settings too: a
// player who picks a steering scheme in the menu before the first level still drives with the
// controller and dashboard settings of DIR's vehicle-settings.json.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/game_run.h"
#include "platform/host/log_capture.h"
#include "platform/vehicle.h"
#include "platform/vehicle_controls.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class AssetsFlag : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setLogEcho(false);
    test::resetProcessState();
    fs::copy(fs::path(CL_SOURCE_DIR) / "assets", root_ / "assets", fs::copy_options::recursive);
    // The shipped file says mobile controls and a dashboard.
    std::ofstream(root_ / "assets" / "vehicle-settings.json")
        << R"({"controllerType": "keyboard", "interfaceType": "none"})";
  }
  void TearDown() override { vehiclekit::VehicleSettings::reset(); }
  test::TempDir root_{"curbline-assets-flag"};
};

TEST_F(AssetsFlag, TheNamedFolderVehicleSettingsReachTheLevelAfterASchemeIsPickedInTheMenu) {
  test::RunOptions options;
  options.assetsDir = (root_ / "assets").string();
  test::GameRun run(root_ / "data", options);
  ASSERT_TRUE(run.loaded());
  ASSERT_TRUE(run.untilScene("MainMenu", 6.5f));
  run.press("Canvas/Main/Settings");
  run.press("Canvas/SettingsPanel/Box/Wheel");
  run.press("Canvas/SettingsPanel/Box/Close");

  run.press("Canvas/Main/Play");
  ASSERT_TRUE(run.until([&] { return run.shown("Canvas/ModeSelection"); }, 5.f));
  run.press("Canvas/ModeSelection/Box/Classic");
  run.press("Canvas/ClassicLevels/Box/Level0/Button");
  ASSERT_TRUE(run.untilScene("CarSelection", 1.f));
  run.press("Canvas/Offer/Select");
  ASSERT_TRUE(run.untilScene("GamePlay", 5.f));
  run.frames();

  EXPECT_FALSE(run.shown("Canvas/Driving/Dashboard")) << "interfaceType none";
  auto* controls = run.find("Canvas/Driving/Controls")->getComponent<vehiclekit::MobileButtons>();
  ASSERT_NE(controls, nullptr);
  EXPECT_EQ(controls->vehicle(), nullptr) << "controllerType keyboard drives no on-screen controls";
  EXPECT_TRUE(run.shown("Canvas/Driving/Controls/Wheel")) << "the scheme picked in the menu holds";
}

}  // namespace
