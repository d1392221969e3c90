// The shipped gameplay scene, headless, through the app's own start-up for a level (--level 0
// --car N): the gear as the dashboard writes it and as the D/R/P buttons light it agree in every
// frame, through every way the gear changes, for every car; the level banner goes after its
// seconds of play however early the player pauses; a control scheme chosen in one pause does not
// end the next one.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/game_run.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_data.h"
#include "game/gameplay/level_hud.h"
#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/vehicle.h"
#include "support/temp_dir.h"
#include "vehiclekit/dashboard_display.h"

namespace {

namespace fs = std::filesystem;

class GameplayScreen : public ::testing::Test {
 protected:
  void SetUp() override { eng::setLogEcho(false); }
  void TearDown() override { run_.reset(); }
  test::GameRun& open(int car = 0) {
    run_.reset();
    test::RunOptions o;
    o.level = 0;
    o.car = car;
    run_ = std::make_unique<test::GameRun>(data_ / ("run-" + std::to_string(++runs_)), o);
    EXPECT_TRUE(run_->loaded());
    run_->frames(2);
    return *run_;
  }
  test::GameRun& run() { return *run_; }

  test::TempDir data_{"curbline-gameplay-screen"};
  int runs_ = 0;  ///< each run starts on a data folder of its own
  std::unique_ptr<test::GameRun> run_;
};

// ---- The gear

class GearDisplay : public GameplayScreen {
 protected:
  vehiclekit::VehicleController& car() {
    auto* gm = run().engine().findObjectOfType<Managers::GameManager>();
    return *gm->car->getComponentInChildren<vehiclekit::VehicleController>();
  }
  /// "P", "R" or "D" as the dashboard writes it (a forward gear number is drive).
  std::string dashboard() {
    const std::string t = run().text("Canvas/Driving/Dashboard/Gear");
    return !t.empty() && std::isdigit(static_cast<unsigned char>(t[0])) ? "D" : t;
  }
  /// The letters of the dashboard's gear indicator that are lit (not in the display's dim colour).
  std::string indicator() {
    const eng::Color dim = run()
                               .find("Canvas/Driving/Dashboard")
                               ->getComponent<vehiclekit::DashboardDisplay>()
                               ->dimColor;
    std::string s;
    for (const auto& [object, letter] :
         {std::pair{"P", "P"}, std::pair{"R", "R"}, std::pair{"DriveGear", "D"}})
      if (run()
              .find(std::string("Canvas/Driving/Dashboard/") + object)
              ->getComponent<eng::Text>()
              ->color() != dim)
        s += letter;
    return s;
  }
  /// The gear buttons lit, as letters.
  std::string buttons() {
    std::string s;
    for (const auto& [image, letter] :
         {std::pair{"DriveLit", "D"}, std::pair{"ReverseLit", "R"}, std::pair{"ParkLit", "P"}})
      if (run().on(std::string("Canvas/Driving/Gears/") + image)) s += letter;
    return s;
  }
  std::string vehicle() {
    switch (car().gearSelector()) {
      case vehiclekit::GearSelector::Park:
        return "P";
      case vehiclekit::GearSelector::Reverse:
        return "R";
      default:
        return "D";
    }
  }
  /// Frames until `done` (empty: for all of `seconds`), at most `seconds`; whether it came to
  /// hold. In every frame the dashboard's text and indicator, the buttons and the vehicle must tell
  /// the same gear; the
  /// first frame where they did not is kept for disagreement().
  bool frames(const std::function<bool()>& done, float seconds) {
    const bool held = run().until(
        [&] {
          const std::string d = dashboard(), i = indicator(), b = buttons(), v = vehicle();
          if ((d != b || i != b || b != v) && disagreement_.empty())
            disagreement_ = "dashboard " + d + ", indicator " + i + ", buttons " + b +
                            ", vehicle " + v + " at " +
                            std::to_string(run().engine().time().time()) + " s";
          return done && done();
        },
        seconds);
    return held || !done;
  }
  /// The first disagreement since the last call; empty for none.
  std::string disagreement() { return std::exchange(disagreement_, ""); }
  void hold(float vertical) { eng::host(run().engine()).input().setAxis("Vertical", vertical); }
  /// The handbrake holds a stopped car against its creep in any gear, and selects none.
  void handbrake(bool on) {
    eng::host(run().engine()).input().setAxis("Handbrake", on ? 1.f : 0.f);
  }
  bool still() { return car().speedKmh() < 0.1f; }
  bool is(const char* gear) { return vehicle() == gear && !car().changingGear(); }
  void stop() {
    hold(-1.f);
    frames([&] { return car().semiAutomatic() ? still() : car().speedKmh() < 1.f; }, 5.f);
    hold(0.f);
  }

  std::string disagreement_;
};

TEST_F(GearDisplay, TheDashboardAndTheGearButtonsTellTheSameGearThroughEveryChange) {
  for (int c = 0; c < 5; ++c) {
    SCOPED_TRACE("car " + std::to_string(c));
    open(c);
    ASSERT_TRUE(frames([&] { return still(); }, 3.f));
    EXPECT_EQ(buttons(), "D");

    // The automatic's own changes: the brake held at rest selects reverse, the throttle held at
    // rest in reverse selects drive again.
    hold(-1.f);
    EXPECT_TRUE(frames([&] { return is("R"); }, 3.f)) << "the brake held at rest";
    EXPECT_EQ(disagreement(), "") << "the brake held at rest";
    hold(1.f);
    EXPECT_TRUE(frames([&] { return is("D"); }, 3.f)) << "the throttle held at rest in reverse";
    EXPECT_EQ(disagreement(), "") << "the throttle held at rest in reverse";
    hold(0.f);
    stop();

    // The buttons, at rest: R, D, R then P away from the bay (the car takes first, as in drive).
    handbrake(true);
    const struct {
      const char* button;
      const char* gear;
    } presses[] = {{"R", "R"}, {"D", "D"}, {"R", "R"}, {"P", "D"}};
    for (const auto& p : presses) {
      SCOPED_TRACE(std::string("button ") + p.button);
      run().press(std::string("Canvas/Driving/Gears/") + p.button);
      EXPECT_TRUE(frames([&] { return is(p.gear); }, 3.f));
      frames({}, 0.3f);  // and it stays
      EXPECT_EQ(disagreement(), "");
    }
    handbrake(false);

    // Reversing at 8 km/h, P is refused: reverse stays.
    run().press("Canvas/Driving/Gears/R");
    hold(1.f);
    ASSERT_TRUE(frames([&] { return car().speedKmh() > 8.f; }, 5.f));
    run().press("Canvas/Driving/Gears/P");
    frames({}, 0.3f);
    EXPECT_EQ(disagreement(), "") << "park refused";
    EXPECT_EQ(buttons(), "R");
    EXPECT_TRUE(run().shown("Canvas/Driving/Gears/StopHint"));
    hold(0.f);
    stop();

    // A pause and a resume re-apply reverse.
    run().press("Canvas/Driving/Pause");
    run().press("Canvas/Pause/Box/Resume");
    EXPECT_TRUE(frames([&] { return is("R"); }, 3.f));
    EXPECT_EQ(disagreement(), "") << "resumed";

    // At rest on the bay, P wins the level: P is lit and written, to the complete panel.
    const eng::Transform& level = run().engine().findObjectOfType<LevelData>()->transform();
    car().teleport(level.transformPoint({0.f, 0.9f, 40.f}), level.rotation());
    handbrake(true);
    ASSERT_TRUE(frames([&] { return run().shown("Canvas/Driving/Gears/ParkHint"); }, 3.f));
    run().press("Canvas/Driving/Gears/P");
    int hint = 0;
    EXPECT_TRUE(frames(
        [&] {
          hint += run().shown("Canvas/Driving/Gears/ParkHint");
          return run().shown("Canvas/Complete");
        },
        3.f));
    EXPECT_EQ(disagreement(), "") << "parked";
    EXPECT_EQ(hint, 0) << "SHIFT TO P shown in park";
    EXPECT_EQ(buttons(), "P");
    EXPECT_EQ(run().text("Canvas/Driving/Dashboard/Gear"), "P");
    handbrake(false);
  }
}

// ---- The pause panel

TEST_F(GameplayScreen, TheLevelBannerGoesAfterItsSecondsOfPlayHoweverEarlyThePlayerPauses) {
  open();
  const float seconds = run().find("Canvas/Driving/Banner")->getComponent<LevelBanner>()->seconds;
  ASSERT_TRUE(run().shown("Canvas/Driving/Banner"));
  EXPECT_EQ(run().text("Canvas/Driving/Banner"), "LEVEL 1  First bay");
  const double start = run().engine().time().time();
  for (float at : {0.5f, 1.5f, 2.5f}) {  // three pauses within the banner's time
    ASSERT_TRUE(run().until([&] { return run().engine().time().time() - start >= at; }, 3.f));
    run().press("Canvas/Driving/Pause");
    run().frames(120);
    run().press("Canvas/Pause/Box/Resume");
    EXPECT_TRUE(run().shown("Canvas/Driving/Banner")) << "resumed at " << at << " s of play";
  }
  EXPECT_TRUE(run().until([&] { return !run().shown("Canvas/Driving/Banner"); }, seconds));
  EXPECT_NEAR(run().engine().time().time() - start, seconds, 0.1);
}

// A control scheme chosen in the pause panel returns to driving a second later. When the player
// has resumed and paused again within that second, the return belongs to the pause that has
// ended and must leave the new one alone.
TEST_F(GameplayScreen, AControlSchemeChosenInOnePauseDoesNotEndTheNext) {
  open();
  run().press("Canvas/Driving/Pause");
  run().press("Canvas/Pause/Box/Arrows");
  run().press("Canvas/Pause/Box/Resume");
  run().press("Canvas/Driving/Pause");
  run().frames(120);  // two seconds, with time standing still
  EXPECT_TRUE(run().shown("Canvas/Pause"));
  EXPECT_EQ(run().engine().time().timeScale(), 0.f);

  run().press("Canvas/Pause/Box/Tilt");  // and within one pause it returns as before
  EXPECT_TRUE(run().until([&] { return !run().shown("Canvas/Pause"); }, 2.f));
  EXPECT_EQ(run().engine().time().timeScale(), 1.f);
}

}  // namespace
