// The pause panel of the level controller: pause and resume with the medium rectangle, the gear
// re-applied on resume, the control-scheme texts, the timed return and the music and sound
// switches.

#include <gtest/gtest.h>

#include "game/gameplay/game_manager.h"
#include "game/gameplay/timer.h"
#include "game/shared/pref_keys.h"
#include "game/support/game_fixture.h"
#include "game/vehicle/ui_dashboard_button.h"
#include "platform/audio_source.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace {

using Managers::GameManager;
namespace keys = game::keys;

// Exercises pausing and resuming by calling the level's GameManager directly and then reading time
// scale, panels, sounds, preferences and recorded ad calls. A pause sets the time scale to 0,
// which stops game time while run() still lets real time pass; many cases depend on which of the
// two clocks a delay uses. Preferences and remote flags that matter on creation are set between
// start() and loadGameplay(). A step after loading lets the first frame find the gear button and
// the fetch report back before the panel is used.
class PausePanel : public test::GameTest {
 protected:
  GameManager& gm() { return *get<GameManager>("Level"); }
  float timeScale() { return h().engine().time().timeScale(); }
  std::string controlText() { return get<eng::Text>("UI/PausePanel/ControlText")->text(); }
};

TEST_F(PausePanel, PauseFreezesTheLevelAndResumeRunsItAgain) {
  startGameplay();
  h().step();
  // Raised by hand so that the false below proves that Pause() clears it. Resumegame() sets it
  // again only when it re-applies reverse.
  gm().isResume = true;
  gm().Pause();
  EXPECT_EQ(timeScale(), 0.f);
  EXPECT_TRUE(active("UI/PausePanel"));
  EXPECT_FALSE(active("UI/GamePlayPanel"));
  EXPECT_FALSE(gm().isResume);
  EXPECT_TRUE(get<eng::AudioSource>("Audio/Click")->isPlaying()) << "pause plays the click";

  h().step(5);
  // Drops the calls recorded up to here, so that the count below belongs to the resume alone.
  mediation->calls.clear();
  gm().Resumegame();
  EXPECT_EQ(timeScale(), 1.f);
  EXPECT_FALSE(active("UI/PausePanel"));
  EXPECT_TRUE(active("UI/GamePlayPanel"));
  EXPECT_EQ(mediation->count("hideMRec "), 1);
}

TEST_F(PausePanel, TheRectangleShowsOnlyAfterTheScenesFetchAndEachPauseReadsTheFlagAgain) {
  start();
  remote->hold = true;
  // The flag is already on while the fetch is held back, so the missing rectangle can only be due
  // to the unfinished fetch.
  remote->active = {{"mRec_pause", "true"}};
  loadGameplay();
  h().step();
  gm().Pause();
  EXPECT_EQ(mediation->count("showMRec "), 0) << "no rectangle before the fetch has succeeded";
  gm().Resumegame();

  remote->release();
  h().step();
  ASSERT_TRUE(gm().fetchIsCompleted);
  gm().Pause();
  EXPECT_EQ(mediation->count("showMRec "), 1);
  gm().Resumegame();

  // Changes the active value without a new fetch. The count stays at 1 from the earlier pause, so
  // this pause has read the flag again and shown nothing.
  remote->active["mRec_pause"] = "off";
  gm().Pause();
  EXPECT_EQ(mediation->count("showMRec "), 1) << "the changed value is used at the next pause";
  EXPECT_FALSE(gm().mRec_pause_bool);
}

TEST_F(PausePanel, ResumeReappliesReverseOnlyWhenTheGearButtonIsInReverse) {
  struct Case {
    int gear;
    bool reapplied;
  };
  // 0 is drive, 1 reverse and 2 park, in the order of the D, R and P images.
  for (Case c : {Case{0, false}, Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(c.gear);
    startGameplay();
    h().step();
    auto* gear = get<UIDashboardButton>("Gear");
    ASSERT_EQ(gm().gear_UI.get(), gear) << "the first frame finds the gear button";
    auto* car = get<vehiclekit::VehicleController>("Cars/Car0");
    // Needed before the checks below, because GearDir reaches only the vehicles in carControllers.
    gear->Check();  // the button acts on the vehicles it found at its last refresh
    ASSERT_EQ(gear->carControllers.size(), 1u);
    ASSERT_EQ(gear->carControllers[0].get(), car);
    ASSERT_FALSE(car->semiAutomatic());
    // Writes the field directly and bypasses GearDir, so images and gearbox stay as they were. Any
    // change seen later therefore comes from Resumegame(). This is also why the row for gear 2
    // still shows "D" and not "P".
    gear->gearDirection = c.gear;
    gm().Pause();
    gm().Resumegame();
    EXPECT_EQ(gm().isResume, c.reapplied);
    EXPECT_EQ(gear->gearDirection, c.gear);
    // Any GearDir call puts the vehicle on the button's gearbox; only reverse shows "R".
    EXPECT_EQ(car->semiAutomatic(), c.reapplied) << "GearDir was called";
    EXPECT_EQ(active("Gear/R"), c.reapplied);
    EXPECT_EQ(active("Gear/D"), !c.reapplied);
    EXPECT_FALSE(active("Gear/P"));
  }
}

TEST_F(PausePanel, ResumeWithoutAGearButtonStillResumes) {
  test::GameplaySceneOptions options;
  // Leaves gear_UI null, and resuming must cope with that.
  options.gearButton = false;
  startGameplay(options);
  h().step();
  EXPECT_EQ(gm().gear_UI.get(), nullptr);
  gm().Pause();
  gm().Resumegame();
  EXPECT_EQ(timeScale(), 1.f);
  EXPECT_TRUE(active("UI/GamePlayPanel"));
}

// A phone shows the three messages as they stand; a computer, which has no tilt sensor, also
// says what tilts there.
TEST_F(PausePanel, ControlSchemeMessagesAndOtherIndices) {
  const struct {
    const char* platform;
    int index;
    const char* message;
  } table[] = {
      {"Android", 0, "Controller Type Arrows Selected."},
      {"Android", 1, "Controller Type Accelerometer Selected."},
      {"Android", 2, "Controller Type Steering Wheel Selected."},
      {"iOS", 1, "Controller Type Accelerometer Selected."},
      {"Linux", 0, "Controller Type Arrows Selected."},
      {"Linux", 1, "Controller Type Accelerometer Selected.\nOn this computer: tilt with Q and E."},
      {"Linux", 2, "Controller Type Steering Wheel Selected."},
      {"Linux", -1, ""},
      {"Linux", 3, ""}};
  for (const auto& c : table) {
    SCOPED_TRACE(std::string(c.platform) + " " + std::to_string(c.index));
    startGameplay();
    // Set after the level has loaded, so the platform has to be read when the message is made.
    h().host().device().setPlatform(c.platform);
    h().step();
    ASSERT_TRUE(h().call("Level", "Managers::GameManager", "Controllersel", c.index));
    EXPECT_EQ(controlText(), c.message);
    run(1.1f);
    EXPECT_EQ(controlText(), "");
  }
}

TEST_F(PausePanel, AMessageChosenWhilePausedStaysUntilTheGameRunsThenGoesAfterOneSecond) {
  startGameplay();
  h().step();
  gm().Pause();
  gm().Controllersel(2);
  // Five seconds pass with time frozen and the message stays, because its one second is game time.
  // Only after the resume does it count: still there at 0.9 s, gone at 1.1 s.
  run(5.f);
  EXPECT_EQ(controlText(), "Controller Type Steering Wheel Selected.");
  gm().Resumegame();
  run(0.9f);
  EXPECT_EQ(controlText(), "Controller Type Steering Wheel Selected.");
  run(0.2f);
  EXPECT_EQ(controlText(), "");
}

TEST_F(PausePanel, ANewerMessageIsNotClearedByAnEarlierOnesTimer) {
  startGameplay();
  h().step();
  gm().Controllersel(0);
  run(0.6f);
  gm().Controllersel(1);
  // Now 1.2 s after the first message, whose timer has run out, but only 0.6 s after the second.
  // The 0.5 s that follow bring the second to 1.1 s.
  run(0.6f);
  EXPECT_EQ(controlText().substr(0, 39), "Controller Type Accelerometer Selected.");
  run(0.5f);
  EXPECT_EQ(controlText(), "");
}

TEST_F(PausePanel, ExitAfterChoosingASchemeResumesOneRealSecondLaterAndKeepsTheRectangle) {
  start();
  // "yes" also counts as on, as the rectangle shown at the pause below confirms.
  remote->active = {{"mRec_pause", "yes"}};
  loadGameplay();
  h().step();
  gm().Pause();
  ASSERT_EQ(mediation->count("showMRec "), 1);
  gm().ExitPauseOnControllSel();
  // The time scale is still 0 here, so this delay must run on real time; with game time the level
  // would never resume.
  run(0.9f);
  EXPECT_EQ(timeScale(), 0.f);
  EXPECT_TRUE(active("UI/PausePanel"));
  run(0.2f);
  EXPECT_EQ(timeScale(), 1.f);
  EXPECT_FALSE(active("UI/PausePanel"));
  EXPECT_TRUE(active("UI/GamePlayPanel"));
  // Unlike Resumegame(), this way back makes no call to hide the rectangle.
  EXPECT_EQ(mediation->count("hideMRec "), 0);
}

TEST_F(PausePanel, CreationSetsTheSwitchesFromThePreferences) {
  struct Case {
    float music, sound;
  };
  for (Case c : {Case{1.f, 1.f}, Case{0.f, 1.f}, Case{1.f, 0.f}, Case{0.f, 0.f}}) {
    SCOPED_TRACE(testing::Message() << c.music << " " << c.sound);
    start();
    // Stored before the level loads, because the switches and volumes are set once on creation.
    h().prefs().setFloat(keys::kMusic, c.music);
    h().prefs().setFloat(keys::kSound, c.sound);
    loadGameplay();
    EXPECT_EQ(get<eng::Toggle>("UI/PausePanel/MusicToggle")->isOn(), c.music == 1.f);
    EXPECT_EQ(get<eng::Toggle>("UI/PausePanel/SoundToggle")->isOn(), c.sound == 1.f);
    EXPECT_FLOAT_EQ(get<eng::AudioSource>("Audio/Music")->volume(), c.music == 1.f ? 0.6f : 0.f);
    EXPECT_FLOAT_EQ(get<eng::AudioSource>("Audio/Click")->volume(), c.sound == 1.f ? 0.8f : 0.f);
    // Only the music switch writes this line: music on with sound off logs nothing.
    EXPECT_EQ(h().log().count("Music off"), c.music == 1.f ? 0 : 1);
  }
}

TEST_F(PausePanel, SwitchingMusicAndSoundStoresAndAppliesAtOnce) {
  start();
  h().prefs().setFloat(keys::kMusic, 1.f);
  h().prefs().setFloat(keys::kSound, 1.f);
  loadGameplay();
  h().step();
  gm().Pause();
  auto* music = get<eng::Toggle>("UI/PausePanel/MusicToggle");
  auto* sound = get<eng::Toggle>("UI/PausePanel/SoundToggle");

  // Moves the switch without raising its change event, so the handler runs only through the direct
  // call that follows.
  music->setIsOnWithoutNotify(false);
  gm().OnMusicChange();
  EXPECT_EQ(h().prefs().getFloat(keys::kMusic), 0.f);
  EXPECT_EQ(get<eng::AudioSource>("Audio/Music")->volume(), 0.f);

  sound->setIsOnWithoutNotify(false);
  gm().OnSoundChange();
  EXPECT_EQ(h().prefs().getFloat(keys::kSound), 0.f);
  EXPECT_EQ(get<eng::AudioSource>("Audio/Click")->volume(), 0.f);

  music->setIsOnWithoutNotify(true);
  gm().OnMusicChange();
  EXPECT_EQ(h().prefs().getFloat(keys::kMusic), 1.f);
  EXPECT_FLOAT_EQ(get<eng::AudioSource>("Audio/Music")->volume(), 0.6f);
  EXPECT_EQ(h().prefs().getFloat(keys::kSound), 0.f) << "each switch stores only its own key";
}

TEST_F(PausePanel, PauseIsIgnoredOnceTheLevelHasEnded) {
  startGameplay();
  h().step();
  gm().Complete();
  // Falls in the gap between the end of the level and its panel, which appears by 1.1 s. Time is
  // already frozen then, so the wait for the panel runs on real time.
  run(0.5f);
  gm().Pause();
  EXPECT_FALSE(active("UI/PausePanel"));
  gm().Resumegame();
  EXPECT_EQ(timeScale(), 0.f) << "resume must not restart time that the ending froze";
  run(0.6f);
  EXPECT_TRUE(active("UI/CompletePanel"));
  EXPECT_FALSE(active("UI/PausePanel"));
}

// A failure can begin while time stands still (a fail event raised under the pause panel): both
// ways back to driving must let it run on to its panel.
TEST_F(PausePanel, AFailureThatBeganWhilePausedReachesItsPanelOnceResumed) {
  const struct {
    const char* name;
    bool viaSchemePanel;
  } cases[] = {{"resume button", false}, {"control-scheme panel", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The timer keeps state for the whole process, which would otherwise carry over from the first
    // case into the second.
    Managers::Timer::resetProcessStateForTests();
    start();
    h().prefs().setInt(keys::kCurrentLevel, 10);
    loadGameplay();
    h().step();
    gm().Pause();
    gm().Fail();  // a fail event wired in the scene, raised while the panel is up
    h().step();
    ASSERT_TRUE(gm().levelEnded());
    // Two seconds of real time do not bring the failure's panel, since its half second stands
    // still under the pause.
    run(2.f);
    EXPECT_FALSE(active("UI/FailedPanel")) << "the failure's half second is game time";
    if (c.viaSchemePanel) {
      gm().ExitPauseOnControllSel();
      // The return takes one real second, so only about 0.1 s of game time has passed afterwards.
      // The failure is still waiting, and the time scale below is 1.
      run(1.1f);
    } else {
      gm().Resumegame();
    }
    EXPECT_EQ(timeScale(), 1.f);
    EXPECT_FALSE(active("UI/PausePanel"));
    // More than the half second the failure needs, after which its panel opens and time freezes
    // again.
    run(0.6f);
    EXPECT_TRUE(active("UI/FailedPanel"));
    EXPECT_EQ(timeScale(), 0.f);
    gm().Resumegame();
    EXPECT_EQ(timeScale(), 0.f) << "once the failure froze time, resume is over";
  }
}

}  // namespace
