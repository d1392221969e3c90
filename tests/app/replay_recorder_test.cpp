// Runs a player drives are recorded and replay exactly: the on-screen pedal held by the pointer
// (mouse or touch), the steering and throttle axes (keys and pads), the gear buttons pressed more
// than once, a pause and resume, then a cone that fails the level; and the retry after it, a
// second run in the same game. The replays folder keeps the best run of a level and car and the
// newest few, and a folder that cannot take them costs a log line, not the game.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/driven_run.h"
#include "app/replay_store.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace {

namespace fs = std::filesystem;
using app::Replay;
using app::RunEnd;

constexpr float kFrame = 1.f / 60.f;

class PlayerRun {
 public:
  explicit PlayerRun(const fs::path& dataDir) {
    eng::setLogEcho(false);
    test::resetProcessState();
    app::Options o;
    o.headless = true;
    o.level = 4;  // a row of cones straight ahead, each failing the level when hit
    o.car = 1;
    o.dataDir = dataDir.string();
    game_ = std::make_unique<app::GameApp>(o);
    loaded_ = game_->loadFirstScene();
  }
  bool loaded() const { return loaded_; }
  app::GameApp& game() { return *game_; }
  eng::EngineHost host() { return eng::EngineHost(game_->engine()); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) host().frame(kFrame);
  }
  /// An object by its path from a root of the level's scene or of the persistent one (the ads').
  eng::GameObject* find(const std::string& path) {
    eng::Engine& e = game_->engine();
    for (eng::Scene* scene : {&e.scene(), &e.scenes().persistent()})
      for (eng::GameObject* root : scene->roots())
        if (path.rfind(root->name() + "/", 0) == 0)
          if (eng::GameObject* o = root->findChild(path.substr(root->name().size() + 1))) return o;
    return nullptr;
  }
  void press(const std::string& path) {
    eng::GameObject* o = find(path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(eng::uiClick(*o)) << path;
    frames(1);
  }
  /// Closes the full-screen ad, as its player does once its close button shows; none: nothing.
  void closeAd() {
    for (int i = 0; i < 30 * 60 && find("SandboxAds/FullScreen"); ++i) {
      eng::GameObject* close = find("SandboxAds/FullScreen/Close");
      if (close && close->activeInHierarchy()) return press("SandboxAds/FullScreen/Close");
      frames(1);
    }
  }
  glm::vec2 centreOf(const std::string& path) {
    const eng::Device& d = game_->engine().device();
    return eng::uiScreenRect(*find(path), {d.screenWidth(), d.screenHeight()}).center();
  }

  /// A player's few seconds: gears, a pause, the pedal under the pointer, the axes, into a cone.
  void drive() {
    frames(3);
    press("Canvas/Driving/Gears/R");
    press("Canvas/Driving/Gears/D");
    press("Canvas/Driving/Gears/R");
    frames(20);
    press("Canvas/Driving/Pause");
    frames(30);
    press("Canvas/Pause/Box/Resume");  // re-applies reverse
    press("Canvas/Driving/Gears/D");
    host().input().setPointer(centreOf("Canvas/Driving/Controls/Throttle"), true);
    host().input().setAxis("Horizontal", 0.1f);
    frames(30);
    host().input().setAxis("Horizontal", -0.1f);
    frames(30);
    host().input().setPointer(centreOf("Canvas/Driving/Controls/Throttle"), false);
    host().input().setAxis("Horizontal", 0.f);
    host().input().setAxis("Vertical", 1.f);
    for (int i = 0; i < 20 * 60 && !game_->recorder().closed(); ++i) frames(1);
    host().input().setAxis("Horizontal", 0.f);
    host().input().setAxis("Vertical", 0.f);
  }

 private:
  std::unique_ptr<app::GameApp> game_;
  bool loaded_ = false;
};

std::vector<fs::path> savedRuns(const fs::path& dataDir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dataDir / "replays", ec)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

void expectReplaysExactly(const Replay& recorded) {
  test::DrivenRun replayed;
  test::driveLevel(replayed, recorded.level, recorded.car, {kFrame}, recorded);
  ASSERT_TRUE(replayed.run);
  EXPECT_TRUE(replayed.matched);
  EXPECT_EQ(replayed.run->hash, recorded.hash);
  EXPECT_TRUE(replayed.run->gears == recorded.gears);
}

TEST(ReplayRecorder, APlayersRunAndItsRetryAreSavedAndReplayExactly) {
  const fs::path dataDir = test::freshDataDir("player-run");
  {
    PlayerRun run(dataDir);
    ASSERT_TRUE(run.loaded());
    run.drive();
    ASSERT_TRUE(run.game().recorder().closed()) << "the car never reached a cone";
    const Replay first = *run.game().recorder().run();
    EXPECT_EQ(first.end, RunEnd::Failed);
    // Reverse, drive, reverse, reverse again from the resume, drive; each between two steps.
    std::vector<int> gears;
    for (const app::GearRequest& g : first.gears) {
      gears.push_back(g.gear);
      EXPECT_EQ(g.slot % 2, 0u) << "between steps";
    }
    EXPECT_EQ(gears, (std::vector<int>{1, 0, 1, 1, 0}));
    EXPECT_TRUE(std::any_of(
        first.steps.begin(), first.steps.end(),
        [](const vehiclekit::DriverInput& in) { return in.throttle == 255 && in.steer == 13; }))
        << "the pedal under the pointer and the steering axis at 0.1 drove together";

    run.frames(90);  // the failed panel
    run.closeAd();   // the failure's interstitial holds the input until it is closed
    ASSERT_EQ(run.find("SandboxAds/FullScreen"), nullptr);
    run.press("Canvas/Failed/Box/Retry");
    run.frames(1);  // the level loaded at the end of the press's frame starts
    ASSERT_FALSE(run.game().recorder().closed()) << "the retry is a new run";
    run.drive();
    ASSERT_TRUE(run.game().recorder().closed());
    const Replay second = *run.game().recorder().run();

    const std::vector<fs::path> files = savedRuns(dataDir);
    ASSERT_EQ(files.size(), 2u);
    for (std::size_t i = 0; i < files.size(); ++i) {
      const app::ReplayRead read = app::readReplayFile(files[i]);
      ASSERT_TRUE(read.run) << read.error;
      EXPECT_TRUE(*read.run == (i == 0 ? first : second)) << files[i];
    }
    expectReplaysExactly(first);
    expectReplaysExactly(second);
  }
  fs::remove_all(dataDir);
}

Replay runOf(int level, int car, RunEnd end, float seconds) {
  Replay r;
  r.level = level;
  r.car = car;
  r.end = end;
  r.seconds = seconds;
  r.steps.assign(static_cast<std::size_t>(seconds / 0.02f), {});
  return r;
}

TEST(ReplayStore, KeepsTheBestAndTheNewestThreeOfEachLevelAndCar) {
  const fs::path dir = test::freshDataDir("store") / "replays";
  app::ReplayStore store(dir);
  const struct {
    RunEnd end;
    float seconds;
  } runs[] = {{RunEnd::Completed, 30.f}, {RunEnd::Completed, 20.f}, {RunEnd::Failed, 5.f},
              {RunEnd::Completed, 25.f}, {RunEnd::Unfinished, 3.f}, {RunEnd::Completed, 22.f}};
  for (const auto& r : runs) ASSERT_TRUE(store.save(runOf(2, 1, r.end, r.seconds)));
  ASSERT_TRUE(store.save(runOf(7, 1, RunEnd::Failed, 9.f)));

  std::vector<std::string> names;
  for (const fs::path& f : savedRuns(dir.parent_path())) names.push_back(f.filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{
                       "level-02-car-1-000004.replay", "level-02-car-1-000005.replay",
                       "level-02-car-1-000006.replay", "level-02-car-1-best.replay",
                       "level-07-car-1-000001.replay"}));
  const app::ReplayRead best = app::readReplayFile(store.bestFile(2, 1));
  ASSERT_TRUE(best.run);
  EXPECT_EQ(best.run->seconds, 20.f) << "the fastest completed run, not a shorter failed one";

  // A best run the game can no longer play gives way to the next completed one.
  std::ofstream(store.bestFile(2, 1), std::ios::trunc) << "damaged";
  ASSERT_TRUE(store.save(runOf(2, 1, RunEnd::Completed, 40.f)));
  EXPECT_EQ(app::readReplayFile(store.bestFile(2, 1)).run->seconds, 40.f);
  fs::remove_all(dir.parent_path());
}

TEST(ReplayStore, AFolderThatCannotTakeTheRunCostsOneLine) {
  const fs::path root = test::freshDataDir("store-blocked");
  fs::create_directories(root);
  std::ofstream(root / "replays") << "a file where the folder should be";
  eng::LogCapture log;
  app::ReplayStore store(root / "replays");
  EXPECT_FALSE(store.save(runOf(0, 0, RunEnd::Completed, 1.f)));
  const std::vector<std::string> lines = log.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("REPLAY: ", 0) == 0; }),
            1)
      << ::testing::PrintToString(lines);
  fs::remove_all(root);
}

}  // namespace
