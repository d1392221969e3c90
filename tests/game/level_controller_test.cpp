// The level controller: creation, first frame, the completion and failure sequences and leaving
// the scene, driven through the fixture gameplay scene.

#include <gtest/gtest.h>

#include <climits>
#include <glm/geometric.hpp>

#include "game/ads/ads_manager.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_triggers.h"
#include "game/shared/pref_keys.h"
#include "game/support/game_fixture.h"
#include "platform/audio.h"
#include "platform/audio_source.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/preferences.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace {

using Managers::GameManager;
namespace keys = game::keys;

// Each test writes the stored level, car and balance to the preferences before the scene loads,
// because the load and the first step are what read them. Time then moves only through step() and
// run(), and the outcome is read back from the preferences, the active objects, the clock and the
// log. Work is split between the load, which picks the vehicle, and the first step, which picks
// the level, so checks placed between the two see a half-built state.
class LevelController : public test::GameTest {
 protected:
  // Looks the controller up at each call, since Next, Retry and Home load a scene and with it
  // replace the controller. A reference kept across such a load would point at the old one.
  GameManager& gm() { return *get<GameManager>("Level"); }
  eng::PreferencesStore& prefs() { return h().prefs(); }
  // Sets the wheels' flags directly instead of driving the car onto the pad. `car` must be the
  // selected vehicle. The ASSERT leaves only this helper, so a wrong wheel count fails the test
  // but does not stop it.
  void parkAllWheels(int car, bool parked = true) {
    auto wheels = wheelsOf("Cars/Car" + std::to_string(car));
    ASSERT_EQ(wheels.size(), 4u);
    for (auto* w : wheels) w->isParked = parked;
  }
};

TEST_F(LevelController, ParkingOnThePadAndSelectingParkPaysTheReward) {
  start();
  prefs().setInt(keys::kCurrentLevel, 3);
  prefs().setInt(keys::kPlayerCarSelected, 2);
  prefs().setInt(keys::kTotalScore, 250);
  loadGameplay();
  h().step(2);
  parkAllWheels(2);
  run(CheckCompletion::kSettleSeconds);  // the pad trusts the wheels, the gear button the pad
  // Stops here if the pad has not accepted the wheels, because the gear press below could then
  // complete nothing.
  ASSERT_TRUE(CheckCompletion::parked);

  ASSERT_TRUE(h().call("Gear", "UIDashboardButton", "GearDir", 2));
  // The completion pays and shows its panel after one second of real time, and 1.1 s is just past
  // that.
  run(1.1f);

  // Level 3 pays 500 + 200 * 3 = 1100 on top of the 250 stored above.
  const int expected = 250 + 1100;
  EXPECT_EQ(prefs().getInt(keys::kTotalScore), expected);
  EXPECT_EQ(h().log().count("total score is: " + std::to_string(expected)), 1);
  // The stored level has already moved from 3 to 4 when the panel shows, so whatever loads next
  // plays level 4.
  EXPECT_EQ(prefs().getInt(keys::kCurrentLevel), 4);
  EXPECT_EQ(prefs().getInt(keys::unlockedLevel(4)), 1);
  EXPECT_TRUE(active("UI/CompletePanel"));
  EXPECT_FALSE(active("UI/GamePlayPanel"));
  EXPECT_TRUE(h().component<eng::Rigidbody>("Cars/Car2")->isKinematic());
}

// Checks the two halves of the start separately: the vehicle is on straight after the load, while
// the level root stays off until a frame has run.
TEST_F(LevelController, CreationSwitchesOnTheChosenVehicleAndFirstFrameTheChosenLevel) {
  start();
  prefs().setInt(keys::kCurrentLevel, 7);
  prefs().setInt(keys::kPlayerCarSelected, 4);
  h().engine().time().setTimeScale(0.f);  // as a scene left while paused would leave it
  loadGameplay();
  EXPECT_EQ(h().engine().time().timeScale(), 1.f);
  EXPECT_TRUE(active("Cars/Car4"));
  EXPECT_EQ(gm().car.get(), h().object("Cars/Car4"));
  EXPECT_FALSE(active("Levels/L7")) << "the level is switched on by the first frame";
  h().step();
  // Goes through all 15 roots, so a second level left switched on fails as surely as the right one
  // left off.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(active("Levels/L" + std::to_string(i)), i == 7) << i;
  for (int c = 0; c < 4; ++c) EXPECT_FALSE(active("Cars/Car" + std::to_string(c))) << c;
  EXPECT_EQ(gm().currentLevel, 7);
}

// One row per level. The yaw is in degrees about the vertical axis. The position is not listed
// because it is computed from the level number in the test.
struct Placement {
  int level;
  float yaw;
  int reward;
};

// Rewards rise by 200 a level from 500, so level 14 pays 500 + 200 * 14 = 3300. The yaws follow no
// formula and have to be listed.
TEST_F(LevelController, PlacementAndRewardTable) {
  const Placement table[] = {{0, -85.55f, 500},     {1, 276.448f, 700},   {2, -86.7f, 900},
                             {3, 90.f, 1100},       {4, 94.1f, 1300},     {5, 90.f, 1500},
                             {6, 0.f, 1700},        {7, -178.06f, 1900},  {8, -90.f, 2100},
                             {9, 90.f, 2300},       {10, -162.25f, 2500}, {11, -91.694f, 2700},
                             {12, -177.478f, 2900}, {13, 0.f, 3100},      {14, 95.659f, 3300}};
  for (const Placement& p : table) {
    SCOPED_TRACE(p.level);
    start();
    prefs().setInt(keys::kCurrentLevel, p.level);
    loadGameplay();
    h().step();
    EXPECT_EQ(gm().levelScore, p.reward);
    eng::Transform& t = h().object("Cars/Car0")->transform();
    // The start spot differs for every level, so placing the car by the wrong level's data shows.
    // Level 3, for example, expects (30, 0.5, -9).
    glm::vec3 expected{10.f * p.level, 0.5f, -3.f * p.level};
    EXPECT_LT(glm::distance(t.position(), expected), 1e-4f);
    glm::quat want = eng::Transform::fromEuler({0.f, p.yaw, 0.f});
    // A quaternion and its negative are the same rotation, hence the absolute value. A dot product
    // above 0.99999 allows about half a degree of difference.
    EXPECT_GT(std::abs(glm::dot(t.localRotation(), want)), 0.99999f);
  }
}

TEST_F(LevelController, ALevelOutsideTheTablePlacesNothingAndPaysNothing) {
  // The table covers 0 to 14, so -1 and 15 are the nearest values outside it on either side.
  for (int level : {-1, 15, 40}) {
    SCOPED_TRACE(level);
    start();
    prefs().setInt(keys::kCurrentLevel, level);
    loadGameplay();
    // Moved after the load and before the first step, which is when a level would place the car.
    // Finding the same spot afterwards shows that nothing did.
    h().object("Cars/Car0")->transform().setPosition({1.f, 2.f, 3.f});
    h().step();
    EXPECT_EQ(gm().levelScore, 0);
    EXPECT_EQ(h().object("Cars/Car0")->transform().position(), glm::vec3(1.f, 2.f, 3.f));
    EXPECT_TRUE(h().log().contains("GAME: \"CurrentLevel\" is " + std::to_string(level)));
  }
}

// The stored level is valid here, so its root is still switched on. Only what comes from
// LevelData, the placement and the reward, is absent.
TEST_F(LevelController, ALevelWithoutItsDataLeavesTheVehicleAndPaysNothing) {
  test::GameplaySceneOptions options;
  options.levelData = false;
  start();
  prefs().setInt(keys::kCurrentLevel, 7);
  loadGameplay(options);
  h().object("Cars/Car0")->transform().setPosition({1.f, 2.f, 3.f});
  h().step();
  EXPECT_TRUE(active("Levels/L7"));
  EXPECT_EQ(h().object("Cars/Car0")->transform().position(), glm::vec3(1.f, 2.f, 3.f));
  EXPECT_TRUE(h().log().contains("GAME: level 7 (\"Levels/L7\") has no LevelData"));
  EXPECT_EQ(gm().levelScore, 0);
}

// With no vehicle chosen the controller holds a null car, and a completion must still run to its
// panel without one.
TEST_F(LevelController, AVehicleIndexOutsideTheListIsReportedNotFollowed) {
  start();
  prefs().setInt(keys::kPlayerCarSelected, 9);
  loadGameplay();
  h().step();
  EXPECT_EQ(gm().car.get(), nullptr);
  EXPECT_TRUE(h().log().contains("GAME: \"PlayerCarSelected\" is 9"));
  ASSERT_TRUE(h().call("Level", "Managers::GameManager", "Complete"));
  run(1.1f);
  EXPECT_TRUE(active("UI/CompletePanel"));
}

// One stored level and the state its completion leaves behind. nextShown is false for the last
// level, 14, and for values that are no level.
struct Completion {
  int level;
  int nextCurrent;       // "CurrentLevel" afterwards
  const char* unlocked;  // key that becomes 1, or null
  bool nextShown;
};

TEST_F(LevelController, CompletionProgressTable) {
  // Level 14 is the last, so it stays stored and unlocks nothing. INT_MIN is there because
  // stepping down from it would overflow an int.
  const Completion table[] = {{0, 1, "UnlockedLevel1", true},
                              {9, 10, "UnlockedLevel10", true},
                              {13, 14, "UnlockedLevel14", true},
                              {14, 14, nullptr, false},
                              // Stored by hand: no level, so nothing to unlock and no next.
                              {-1, -1, nullptr, false},
                              {-2, -2, nullptr, false},
                              {INT_MIN, INT_MIN, nullptr, false},
                              {15, 15, nullptr, false}};
  for (const Completion& c : table) {
    SCOPED_TRACE(c.level);
    // Starts afresh for each row. The check below that the other unlock keys read 0 relies on
    // nothing remaining from an earlier row.
    start();
    prefs().setInt(keys::kCurrentLevel, c.level);
    prefs().setInt(keys::kTotalScore, 1000);
    loadGameplay();
    h().step();
    gm().Complete();
    run(1.1f);
    EXPECT_EQ(prefs().getInt(keys::kCurrentLevel), c.nextCurrent);
    if (c.unlocked) {
      EXPECT_EQ(prefs().getInt(c.unlocked), 1);
    }
    // Runs to 15, one past the last level, to catch an unlock beyond the end. The null test comes
    // first so that a row without a key is never compared with one.
    for (int n = 0; n <= 15; ++n) {
      if (!c.unlocked || keys::unlockedLevel(n) != c.unlocked) {
        EXPECT_EQ(prefs().getInt(keys::unlockedLevel(n)), 0) << n;
      }
    }
    const bool stored = c.level >= 0 && c.level <= 14;
    // Level 9, for example, ends at 1000 + 500 + 1800 = 3300, while level 15 leaves the 1000 as it
    // was.
    EXPECT_EQ(prefs().getInt(keys::kTotalScore), 1000 + (stored ? 500 + 200 * c.level : 0));
    EXPECT_EQ(active("UI/CompletePanel/NextBtn"), c.nextShown);
    EXPECT_FALSE(active("UI/GamePlayPanel/PauseButton"));
    EXPECT_EQ(h().engine().audio().listenerVolume(), 0.f);
    EXPECT_EQ(h().log().contains("; the completion unlocks nothing"), !stored);
  }
}

TEST_F(LevelController, CompletionWaitsOneSecondOfRealTimeWhileTheGameStandsStill) {
  startGameplay();
  h().step();
  gm().Complete();
  EXPECT_EQ(h().engine().time().timeScale(), 0.f);
  // Kept to prove that the wait is not measured in scaled time. At time scale 0 this clock adds
  // nothing, so the two readings can be compared for exact equality.
  const double scaledAtStart = h().engine().time().time();
  // 0.9 s and then 0.2 s more bracket the one second wait: nothing is paid or shown before it,
  // everything after.
  run(0.9f);
  EXPECT_FALSE(active("UI/CompletePanel"));
  EXPECT_EQ(prefs().getInt(keys::kTotalScore), 0);
  EXPECT_EQ(h().engine().audio().listenerVolume(), 1.f) << "the win clip is heard for 1 s";
  EXPECT_TRUE(get<eng::AudioSource>("Audio/Music")->isPlaying());
  run(0.2f);
  EXPECT_TRUE(active("UI/CompletePanel"));
  EXPECT_EQ(prefs().getInt(keys::kTotalScore), 500);
  EXPECT_EQ(h().engine().time().time(), scaledAtStart) << "scaled time stood still throughout";
}

TEST_F(LevelController, FailureWaitsHalfASecondOfGameTimeThenFreezes) {
  startGameplay();
  h().step();
  gm().Fail();
  // The car is frozen at once, although the game itself runs on at scale 1 until the panel
  // appears.
  EXPECT_TRUE(h().component<eng::Rigidbody>("Cars/Car0")->isKinematic());
  EXPECT_EQ(h().engine().time().timeScale(), 1.f);
  // 0.4 s and then 0.2 s more bracket the half second wait.
  run(0.4f);
  EXPECT_FALSE(active("UI/FailedPanel"));
  EXPECT_TRUE(get<eng::AudioSource>("Audio/Music")->isPlaying()) << "the crash clip plays";
  run(0.2f);
  EXPECT_TRUE(active("UI/FailedPanel"));
  EXPECT_FALSE(active("UI/GamePlayPanel"));
  EXPECT_FALSE(active("UI/GamePlayPanel/PauseButton"));
  EXPECT_EQ(h().engine().time().timeScale(), 0.f);
  EXPECT_EQ(h().engine().audio().listenerVolume(), 0.f);
  EXPECT_EQ(prefs().getInt(keys::kTotalScore), 0);
  EXPECT_EQ(prefs().getInt(keys::kCurrentLevel), 0);
}

// Unlike the completion's wait, this one counts scaled time: 0.2 s before the pause, none during
// it, then 0.4 s, which makes 0.6 s and passes the half second.
TEST_F(LevelController, ThePausedFailureWaitStandsStillUntilTimeRunsAgain) {
  startGameplay();
  h().step();
  gm().Fail();
  run(0.2f);
  h().engine().time().setTimeScale(0.f);
  run(2.f);
  EXPECT_FALSE(active("UI/FailedPanel"));
  h().engine().time().setTimeScale(1.f);
  run(0.4f);
  EXPECT_TRUE(active("UI/FailedPanel"));
}

// One ending per level: a repeated park press within the completion second, a fail relay touched
// after the win, or a win after a failure began, changes nothing the first ending does not.
TEST_F(LevelController, ALevelEndsOnceWhateverArrivesAfterwards) {
  struct Case {
    const char* name;
    bool firstIsComplete;
    bool secondIsComplete;
    // Seconds between the two endings. The first wait is 1 s after a completion and 0.5 s after a
    // failure, so the 1.5 s row is the one where the second ending comes after the panel.
    float gap;
  };
  const Case cases[] = {{"complete twice within the second", true, true, 0.5f},
                        {"complete again after the panel", true, true, 1.5f},
                        {"fail after complete", true, false, 0.3f},
                        {"complete after fail began", false, true, 0.2f},
                        {"fail twice", false, false, 0.2f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    prefs().setInt(keys::kTotalScore, 100);
    loadGameplay();
    h().step();
    c.firstIsComplete ? gm().Complete() : gm().Fail();
    run(c.gap);
    c.secondIsComplete ? gm().Complete() : gm().Fail();
    // Longer than either ending's wait, so whatever the second call might have started has time to
    // show.
    run(3.f);
    h().engine().time().setTimeScale(1.f);  // let any scaled wait of a second ending run out too
    run(1.f);
    const bool won = c.firstIsComplete;
    // Level 0 pays 500 once, so a win gives 600 and a double payment would give 1100.
    EXPECT_EQ(prefs().getInt(keys::kTotalScore), won ? 600 : 100);
    EXPECT_EQ(h().log().count("total score is: 600"), won ? 1 : 0);
    EXPECT_EQ(active("UI/CompletePanel"), won);
    EXPECT_EQ(active("UI/FailedPanel"), !won);
    EXPECT_EQ(prefs().getInt(keys::kCurrentLevel), won ? 1 : 0);
  }
}

TEST_F(LevelController, ASecondEndingPlaysNoSecondClip) {
  startGameplay();
  h().step();
  auto* music = get<eng::AudioSource>("Audio/Music");
  gm().Complete();
  run(0.5f);
  gm().Complete();
  gm().Fail();
  // One win clip started at 0 ends at kWinClipSeconds; a second one started at 0.5 s would still
  // be playing a quarter second after that.
  run(test::kWinClipSeconds - 0.5f + 0.25f);
  EXPECT_FALSE(music->isPlaying());
}

struct LeaveCase {
  const char* op;
  const char* scene;
};

TEST_F(LevelController, NextRetryAndHomeHideTheRectangleAndLoadTheirScene) {
  const LeaveCase cases[] = {{"Next", "GamePlay"}, {"Retry", "GamePlay"}, {"Home", "MainMenu"}};
  for (const LeaveCase& c : cases) {
    SCOPED_TRACE(c.op);
    start();
    // Home loads this scene by name, so it has to be registered before the operation is called.
    h().engine().scenes().addSource("MainMenu", R"({"objects": [{"name": "Menu"}]})");
    prefs().setInt(keys::kCurrentLevel, 5);
    loadGameplay();
    h().step();
    gm().Complete();
    run(1.1f);
    // Drops the calls made up to the completion, so that the count below belongs to the operation
    // alone.
    mediation->calls.clear();
    ASSERT_TRUE(h().call("Level", "Managers::GameManager", c.op));
    EXPECT_EQ(mediation->count("hideMRec "), 1);
    // The operation only asks for the load. This step carries it out, and a new controller needs
    // one more step before its level is on.
    h().step();
    EXPECT_EQ(h().scene().name(), c.scene);
    if (std::string(c.scene) == "GamePlay") {
      EXPECT_EQ(h().engine().time().timeScale(), 1.f) << "the new controller restores it";
      h().step();
      EXPECT_TRUE(active("Levels/L6")) << "after a completion retry plays the following level";
    }
    EXPECT_NE(AdsManager::Instance(), nullptr) << "the AdsManager survives the load";
  }
}

// A failure leaves the stored level alone, so the same Retry that goes on to the next level after
// a win returns to level 5 here. Two steps cover the load and the new controller's first frame.
TEST_F(LevelController, RetryAfterAFailureReplaysTheSameLevel) {
  start();
  prefs().setInt(keys::kCurrentLevel, 5);
  loadGameplay();
  h().step();
  gm().Fail();
  run(0.6f);
  gm().Retry();
  h().step(2);
  EXPECT_TRUE(active("Levels/L5"));
  EXPECT_FALSE(gm().levelEnded());
}

TEST_F(LevelController, TheScoreTextFollowsTheBalanceEveryFrame) {
  start();
  prefs().setInt(keys::kTotalScore, 42);
  loadGameplay();
  h().step();
  EXPECT_EQ(get<eng::Text>("UI/GamePlayPanel/Score")->text(), "42");
  // Written straight to the preferences, past the controller, to show that the text is read again
  // each frame. The digits appear without separators.
  prefs().setInt(keys::kTotalScore, 1234567);
  h().step();
  EXPECT_EQ(get<eng::Text>("UI/GamePlayPanel/Score")->text(), "1234567");
}

}  // namespace

namespace {

// A controller whose editor fields were never set runs every operation without a crash; what it
// cannot do is reported, not guessed.
TEST_F(LevelController, ABareControllerRunsEveryOperationWithItsFieldsUnset) {
  start();
  h().prefs().setInt(keys::kCurrentLevel, 12);
  ASSERT_TRUE(h().loadJson("GamePlay", R"({"objects": [{"name": "Level", "components": [
    {"type": "Managers::GameManager"}, {"type": "Managers::Timer"}, {"type": "CheckCompletion"}]}]})"));
  // The scene above is bare JSON with three components and no ads object, so the manager is
  // ensured by hand before the first frame.
  game::ensureAdsManager(h().engine());
  h().step();
  // Complete comes before Fail, so Fail also meets a level that has already ended. Controllersel
  // is called apart because it takes an argument.
  for (const char* op : {"Pause", "Resumegame", "ExitPauseOnControllSel", "OnMusicChange",
                         "OnSoundChange", "PlaySound", "Complete", "Fail"})
    EXPECT_TRUE(h().call("Level", "Managers::GameManager", op)) << op;
  EXPECT_TRUE(h().call("Level", "Managers::GameManager", "Controllersel", 1));
  // Long enough for the completion's one second wait to end and its payment to run with every
  // field unset.
  run(2.f);
  EXPECT_EQ(prefs().getInt(keys::kTotalScore), 0) << "the reward is the level's, and there is none";
  EXPECT_TRUE(h().log().contains("GAME: \"CurrentLevel\" is 12 but levelsArray has 0 entries"));
  EXPECT_TRUE(h().log().contains("GAME: the Music toggle is not set"));
  EXPECT_TRUE(h().log().contains("GAME: \"PlayerCarSelected\" is 0 but carsArray has 0 entries"));
}

}  // namespace
