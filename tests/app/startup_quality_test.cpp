// The graphics quality a player gets from the game's own start: the splash's Device_Spec keeps the
// full look on devices with memory to spare and lowers it by the device's memory row, and a level
// started directly (the way the documentation's pictures are taken) looks as the splash leaves a
// large device.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/game_app.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/quality.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class StartupQuality : public ::testing::Test {
 protected:
  void SetUp() override { eng::setLogEcho(false); }

  /// The quality after the first frame of a headless start with the given options.
  eng::QualitySettings startWith(std::optional<int> memoryMB, std::optional<int> level = {}) {
    app::Options o;
    o.headless = true;
    o.dataDir = data_.path().string();
    o.memoryMB = memoryMB;
    o.level = level;
    app::GameApp game(o);
    EXPECT_TRUE(game.loadFirstScene());
    eng::host(game.engine()).frame(1.f / 60.f);
    return game.engine().quality();
  }

  test::TempDir data_{"curbline-quality"};
};

TEST_F(StartupQuality, TheSplashKeepsTheFullLookWithMemoryToSpareAndLowersItByTheMemoryRow) {
  const struct {
    int memoryMB;
    int textureLimit;
    int pixelLights;
    bool shadows;
  } rows[] = {
      {16384, 0, 4, true}, {4096, 0, 4, true},  {2049, 0, 4, true},  // level 0 as it is
      {2048, 2, 0, false}, {1201, 2, 0, false},                      // a quarter of each texture
      {1200, 3, 0, false},                                           // with the small devices
      {1199, 3, 0, false}, {512, 3, 0, false},  {0, 3, 0, false},    // an eighth
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.memoryMB) + " MB");
    const eng::QualitySettings q = startWith(row.memoryMB);
    EXPECT_EQ(q.level, 0);
    EXPECT_EQ(q.textureLimit, row.textureLimit);
    EXPECT_EQ(q.pixelLights, row.pixelLights);
    EXPECT_EQ(q.shadows, row.shadows);
    if (row.shadows) {
      EXPECT_TRUE(q.softShadows) << "the full look has soft shadow edges";
    }
  }
}

TEST_F(StartupQuality, ALevelStartedDirectlyLooksAsTheSplashLeavesALargeDevice) {
  const eng::QualitySettings direct = startWith(std::nullopt, 0);
  const eng::QualitySettings shipped = startWith(4096);
  EXPECT_EQ(direct.level, shipped.level);
  EXPECT_EQ(direct.textureLimit, shipped.textureLimit);
  EXPECT_EQ(direct.pixelLights, shipped.pixelLights);
  EXPECT_EQ(direct.shadows, shipped.shadows);
  EXPECT_EQ(direct.softShadows, shipped.softShadows);
}

}  // namespace
