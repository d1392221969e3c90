/// One level driven in a fresh headless game on a temporary data folder: by the autopilot, by a
/// recorded run (a replay), or by nobody, with frames of the given times in turn, until the run
/// closes. What the recorder closed comes back, with the data folder it saved runs into (removed
/// when the DrivenRun goes).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/autopilot_run.h"
#include "app/game_app.h"
#include "app/game_run.h"
#include "app/replay_run.h"
#include "app/run_recorder.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"

namespace test {

/// A level and a garage vehicle: a row of the tables that drive levels.
struct LevelCar {
  int level, car;
};
inline void PrintTo(const LevelCar& r, std::ostream* os) {
  *os << "level " << r.level << " car " << r.car;
}
inline std::string levelCarName(const ::testing::TestParamInfo<LevelCar>& p) {
  return "level" + std::to_string(p.param.level) + "car" + std::to_string(p.param.car);
}

struct DrivenRun {
  std::filesystem::path dataDir;
  std::optional<app::Replay> run;  ///< the closed run; empty when it never closed
  bool matched = false;            ///< a replay: it matched its recording
  ~DrivenRun() {
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
  }
};

inline std::filesystem::path freshDataDir(const std::string& what) {
  static std::atomic<int> n{0};
  return std::filesystem::temp_directory_path() /
         ("curbline-" + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
}

enum class Driver { Autopilot, Replay, Nobody };

/// Drives `level` with garage vehicle `car`: `driver` is the autopilot, `replay`, or nobody.
inline void runLevel(DrivenRun& out, int level, int car, const std::vector<float>& frameTimes,
                     Driver driver, const std::optional<app::Replay>& replay = std::nullopt) {
  eng::setLogEcho(false);
  resetProcessState();
  out.dataDir = freshDataDir("driven");
  app::Options o;
  o.headless = true;
  o.level = level;
  o.car = car;
  o.dataDir = out.dataDir.string();
  app::GameApp game(o);
  ASSERT_TRUE(game.loadFirstScene());
  std::optional<app::AutopilotRun> autopilot;
  std::optional<app::ReplayRun> replayed;
  if (driver == Driver::Replay) replayed.emplace(game, *replay);
  if (driver == Driver::Autopilot) autopilot.emplace(game, level);
  eng::EngineHost host(game.engine());
  // Far past the autopilot's give-up time (240 s) at the shortest frame.
  for (int i = 0; i < 80'000 && !game.recorder().closed(); ++i)
    host.frame(frameTimes[i % frameTimes.size()]);
  ::testing::internal::CaptureStdout();  // the run's line
  if (replayed) out.matched = replayed->poll() && replayed->matched();
  if (autopilot) autopilot->poll();
  ::testing::internal::GetCapturedStdout();
  if (game.recorder().closed()) out.run = *game.recorder().run();
}

/// Drives `level` with garage vehicle `car`: the autopilot, or `replay` when given.
inline void driveLevel(DrivenRun& out, int level, int car, const std::vector<float>& frameTimes,
                       const std::optional<app::Replay>& replay = std::nullopt) {
  runLevel(out, level, car, frameTimes, replay ? Driver::Replay : Driver::Autopilot, replay);
}

}  // namespace test
