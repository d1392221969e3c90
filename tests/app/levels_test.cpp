// The fifteen shipped levels, each played headless through the app's own set-up (GameApp) by the
// autopilot in each of the five cars: every level is completed with the car at rest when P is
// pressed, pays its reward and stores it with the unlock, the time trials with time to spare; a
// hazard of each kind fails its level once; the same run twice ends the same.
#include <gtest/gtest.h>

#include <unistd.h>
#include <bit>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/transform_hash.h"
#include "game/gameplay/autopilot.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_data.h"
#include "game/gameplay/level_triggers.h"
#include "game/gameplay/medals.h"
#include "game/gameplay/timer.h"
#include "game/shared/pref_keys.h"
#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/scene.h"
#include "support/temp_dir.h"

namespace {

constexpr float kFrameDt = 1.f / 60.f;

struct LevelRun {
  Autopilot::Result result = Autopilot::Result::Driving;
  float seconds = 0.f;
  int paid = 0;          ///< growth of "TotalScore"
  int stored = 0;        ///< "TotalScore" in the data folder after the run
  int storedUnlock = 0;  ///< the next level's unlock in the data folder after the run
  float parkKmh = -1.f;  ///< the car's speed as P was pressed
  float startYaw = 0.f;  ///< the car's heading on the first frame, degrees
  float timeLeft = 0.f;  ///< the countdown when the level ended
  float levelTime = 0.f;
  bool failedPanel = false, completePanel = false;
  int timeOuts = 0;  ///< "Time has run out!" lines
  std::uint64_t hash = 0;
  medals::Run figures;  ///< as the complete panel shows them
  medals::Par par;
  int medals = 0;        ///< earned in the run
  int storedMedals = 0;  ///< "BestMedals" + N in the data folder after the run
  float storedTime = 0.f;
  std::string failReason;
};

constexpr int kStartingCoins = 1000;

class Levels : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setLogEcho(false);
    Managers::Timer::resetProcessStateForTests();
  }

  /// Plays `level` with garage vehicle `car`; `route`, when given, replaces the level's.
  static LevelRun play(int level, int car = 0, std::vector<RouteStep> route = {}) {
    const test::TempDir dataDir("curbline-levels");
    LevelRun run;
    {
      eng::LogCapture log;
      app::Options o;
      o.headless = true;
      o.level = level;
      o.car = car;
      o.dataDir = dataDir.path().string();
      app::GameApp game(o);
      EXPECT_TRUE(game.loadFirstScene());
      eng::Engine& e = game.engine();
      e.prefs().setInt(game::keys::kTotalScore, kStartingCoins);
      Autopilot* pilot = startAutopilot(e);
      if (!route.empty()) {
        // Waypoints are written in the level's frame, as in its file.
        const LevelData* data = nullptr;
        for (auto* d : e.scene().findObjectsOfType<LevelData>(true))
          if (d->gameObject().name() ==
              "L" + std::string(level < 10 ? "0" : "") + std::to_string(level))
            data = d;
        for (RouteStep& s : route) s.at = data->transform().transformPoint(s.at);
        pilot->setRoute(route);
      }
      eng::EngineHost host(e);
      host.frame(kFrameDt);
      auto* gm = e.findObjectOfType<Managers::GameManager>();
      run.startYaw = gm->car->transform().eulerAngles().y;
      for (int i = 0; i < 60 * 200 && pilot->result() == Autopilot::Result::Driving; ++i)
        host.frame(kFrameDt);
      run.result = pilot->result();
      run.seconds = pilot->seconds();
      run.parkKmh = pilot->parkSpeedKmh();
      run.timeLeft = Managers::Timer::timeRemaining;
      run.levelTime = Managers::Timer::levelTime;
      // The ending runs on to its panel.
      for (int i = 0; i < 600 && !pilot->settled(); ++i) host.frame(kFrameDt);
      EXPECT_TRUE(pilot->settled());
      run.paid = e.prefs().getInt(game::keys::kTotalScore) - kStartingCoins;
      run.failedPanel = gm->failedPanel->activeSelf();
      run.completePanel = gm->completePanel->activeSelf();
      run.timeOuts = log.count("Time has run out!");
      run.hash = app::transformHash(e.scene());
      run.figures = gm->run();
      if (const LevelData* data = gm->levelData()) run.par = data->par();
      run.medals = medals::earned(run.par, run.figures);
      run.failReason = gm->failReason();
    }
    {
      auto stored = eng::PreferencesStore::open(dataDir.path());
      run.stored = stored->getInt(game::keys::kTotalScore);
      run.storedUnlock = stored->getInt(game::keys::unlockedLevel(level + 1));
      run.storedMedals = stored->getInt(game::keys::bestMedals(level));
      run.storedTime = stored->getFloat(game::keys::bestTime(level));
    }
    return run;
  }
};

float angleGap(float a, float b) {
  const float d = std::fmod(std::fabs(a - b), 360.f);
  return std::min(d, 360.f - d);
}

struct Expected {
  float yaw;    ///< the start heading every level keeps
  float limit;  ///< time-trial limit, 0 for a classic level
};
constexpr Expected kLevels[] = {{-85.55f, 0},    {276.448f, 0}, {-86.7f, 0},    {90.f, 0},
                                {94.1f, 0},      {90.f, 0},     {0.f, 0},       {-178.06f, 0},
                                {-90.f, 0},      {90.f, 0},     {-162.25f, 30}, {-91.694f, 35},
                                {-177.478f, 45}, {0.f, 45},     {95.659f, 45}};
constexpr int kCars = 5;

/// One level in one car, so that CTest runs the rows side by side.
class EveryLevelInEveryCar : public Levels, public ::testing::WithParamInterface<int> {};

TEST_P(EveryLevelInEveryCar, TheAutopilotParksAtRestAndThePayIsStored) {
  const int level = GetParam() / kCars, car = GetParam() % kCars;
  const Expected& x = kLevels[level];
  const LevelRun run = play(level, car);
  EXPECT_EQ(run.result, Autopilot::Result::Completed) << Autopilot::resultName(run.result);
  EXPECT_TRUE(run.completePanel);
  // A park counts only with the car at rest.
  EXPECT_GE(run.parkKmh, 0.f);
  EXPECT_LT(run.parkKmh, 0.5f);
  const int reward = 500 + 200 * level;
  EXPECT_EQ(run.paid, reward);
  EXPECT_EQ(run.stored, kStartingCoins + reward);
  // The last level has no next one to unlock.
  EXPECT_EQ(run.storedUnlock, level < 14 ? 1 : 0);
  EXPECT_LT(angleGap(run.startYaw, x.yaw), 0.01f) << run.startYaw;
  if (x.limit > 0.f) {
    EXPECT_EQ(run.levelTime, x.limit);
    EXPECT_GE(run.timeLeft, 3.f) << "finished " << run.seconds << " s into " << x.limit << " s";
  }
  // The par is within the autopilot's reach in every car: at least two medals, stored as the
  // level's best with its time.
  const medals::Run& f = run.figures;
  const medals::Par& p = run.par;
  EXPECT_GE(std::popcount(unsigned(run.medals)), 2)
      << "time " << f.seconds << " of " << p.time << " s, " << f.offset << " of " << p.offset
      << " m, " << f.angle << " of " << p.angle << " deg, " << f.touches << " of " << p.touches
      << " touches, coins " << f.coins << "/" << f.coinsTotal;
  EXPECT_EQ(run.storedMedals, run.medals);
  EXPECT_FLOAT_EQ(run.storedTime, f.seconds);
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryLevelInEveryCar, ::testing::Range(0, 15 * kCars),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return "Level" + std::to_string(p.param / kCars) + "Car" +
                                  std::to_string(p.param % kCars);
                         });

RouteStep drive(float x, float z, float speed) {
  return {RouteStep::Kind::Drive, {x, 0.f, z}, speed};
}

TEST_F(Levels, AHazardOfEachKindFailsItsLevelOnce) {
  struct Hazard {
    const char* what;
    int level;
    std::vector<RouteStep> route;
    const char* reason;  ///< as the failed panel says it
  };
  const Hazard table[] = {
      {"a cone that relays its hit", 4, {drive(0, 4, 5)}, "You hit the slalom cone"},
      {"a parked car that relays its hit",
       1,
       {drive(0, 9, 4), drive(4, 16, 3), drive(13.2, 25, 3)},
       "You hit the blue car"},
      {"the water's fail zone",
       12,
       {drive(-2, -12, 5), drive(-10, 0, 4)},
       "You drove into the water"},
      {"the crossing while the train comes", 6, {drive(0, 30, 6)}, "You crossed on red"},
      {"the garage wall",
       5,
       {drive(0, 9, 4), drive(6, 15.5, 3), drive(17.9, 13.5, 3)},
       "You hit the garage wall"},
      {"the clock", 10, {{RouteStep::Kind::Wait, {}, 60.f}}, "Time ran out"},
  };
  for (const Hazard& h : table) {
    SCOPED_TRACE(h.what);
    const LevelRun run = play(h.level, 0, h.route);
    EXPECT_EQ(run.result, Autopilot::Result::Failed) << Autopilot::resultName(run.result);
    EXPECT_TRUE(run.failedPanel);
    EXPECT_FALSE(run.completePanel);
    EXPECT_EQ(run.paid, 0);
    EXPECT_EQ(run.timeOuts, h.level == 10 ? 1 : 0);
    EXPECT_EQ(run.failReason, h.reason);
  }
}

// Every relay that fails a shipped level names what the car ran into, and every zone that fails
// one says why when the car's speed-limiter hull enters it.
TEST_F(Levels, EveryWayToFailAShippedLevelSaysWhy) {
  const auto dataDir =
      std::filesystem::temp_directory_path() / ("curbline-reasons-" + std::to_string(::getpid()));
  // Loads `level` afresh and runs its first frame; `act` gets the engine and the controller.
  const auto withLevel = [&](int level,
                             const std::function<void(eng::Engine&, Managers::GameManager&)>& act) {
    std::filesystem::remove_all(dataDir);
    eng::LogCapture log;
    app::Options o;
    o.headless = true;
    o.level = level;
    o.dataDir = dataDir.string();
    app::GameApp game(o);
    ASSERT_TRUE(game.loadFirstScene());
    eng::EngineHost host(game.engine());
    host.frame(kFrameDt);
    auto* gm = game.engine().findObjectOfType<Managers::GameManager>();
    ASSERT_NE(gm, nullptr);
    act(game.engine(), *gm);
  };
  int relays = 0, zones = 0;
  for (int level = 0; level < 15; ++level) {
    SCOPED_TRACE(level);
    std::size_t zoneCount = 0;
    withLevel(level, [&](eng::Engine& e, Managers::GameManager&) {
      for (auto* relay : e.findObjectsOfType<Orlu::EventHandler>()) {
        if (relay->gameFailEvent.listenerCount() == 0) continue;
        ++relays;
        const Obstacle* obstacle = relay->getComponent<Obstacle>();
        EXPECT_TRUE(obstacle && !obstacle->label.empty()) << relay->gameObject().path();
      }
      zoneCount = e.findObjectsOfType<Failed>(true).size();
    });
    // A closed crossing is inactive until its signal turns red; each zone gets a fresh level.
    for (std::size_t i = 0; i < zoneCount; ++i) {
      withLevel(level, [&](eng::Engine& e, Managers::GameManager& gm) {
        Failed* zone = e.findObjectsOfType<Failed>(true).at(i);
        SCOPED_TRACE(zone->gameObject().path());
        eng::GameObject* hull = gm.car->findChild("Hull");
        ASSERT_NE(hull, nullptr);
        zone->contactEntered(*hull);
        if (!gm.levelEnded()) return;  // a tunnel mouth
        ++zones;
        EXPECT_FALSE(gm.failReason().empty());
      });
    }
  }
  std::filesystem::remove_all(dataDir);
  EXPECT_GE(relays, 40);
  EXPECT_GE(zones, 8);
}

TEST_F(Levels, TheSameRunTwiceEndsTheSame) {
  for (int level : {3, 7}) {
    SCOPED_TRACE(level);
    const LevelRun a = play(level), b = play(level);
    EXPECT_EQ(a.result, Autopilot::Result::Completed);
    EXPECT_EQ(a.seconds, b.seconds);
    EXPECT_EQ(a.hash, b.hash);
  }
}

}  // namespace
