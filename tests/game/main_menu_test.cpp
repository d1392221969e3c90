// The main menu: the first-start rule and the switches, the level grid, Play and the panels, the
// garage and level buttons, the control scheme, free coins, the banner and the links.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/menus/main_menu.h"
#include "game/shared/control_scheme.h"
#include "game/shared/menu_flags.h"
#include "game/shared/pref_keys.h"
#include "game/support/menu_fixture.h"
#include "platform/audio_source.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace {

namespace keys = game::keys;
using eng::TaskStatus;

// Drives the main menu through the test harness and reads the outcome from preferences, panel
// states, sounds and the recorded calls of the ad, video and remote-flag fakes. What the menu
// reads on entry has to be set between start() and openMenu(); cases that need no such preparation
// use startMenu(). Operations are then sent by name through call(), and a step or a timed run lets
// fetches, scene changes and timers take effect before the checks. Because the click sound may
// still be playing from an earlier press, several cases stop it before testing whether the next
// operation plays it.
class MainMenuTest : public test::MenuTest {
 protected:
  MainMenu& menu() { return *get<MainMenu>("Menu"); }
  // Sends the operation by its text name to the component on "Menu". Most callers assert the
  // result, so a name that is not found ends the test instead of passing unnoticed. The empty
  // default serves operations without an argument.
  bool call(const std::string& op, eng::OpArg arg = {}) {
    return h().call("Menu", "MainMenu", op, arg);
  }
  // Counts by prefix: rfind(what, 0) can match only at position 0, so "showBanner" also counts an
  // entry that has arguments after the name, but not one that has the word further along.
  int calls(const std::string& what) {
    return static_cast<int>(
        std::count_if(mediation->calls.begin(), mediation->calls.end(),
                      [&](const std::string& c) { return c.rfind(what, 0) == 0; }));
  }
  bool clickPlaying() { return get<eng::AudioSource>("Audio/Click")->isPlaying(); }
  void stopClick() { get<eng::AudioSource>("Audio/Click")->stop(); }
  // Looks at the direct children of "Panels" and at each one's own active flag, not its parent's.
  // Comparing the whole set also catches a panel that was wrongly left open.
  std::set<std::string> shownPanels() {
    std::set<std::string> out;
    for (eng::GameObject* p : h().object("Panels")->transform().children())
      if (p->activeSelf()) out.insert(p->name());
    return out;
  }
};

TEST_F(MainMenuTest, TheFirstMenuOfARunSwitchesMusicAndSoundOnAndLaterVisitsKeepTheChoice) {
  start();
  // Both keys are set to 0 before the menu opens, so the 1 read afterwards can only have been
  // written by the first visit.
  h().prefs().setFloat(keys::kMusic, 0.f);
  h().prefs().setFloat(keys::kSound, 0.f);
  openMenu();
  EXPECT_EQ(h().prefs().getFloat(keys::kMusic), 1.f);
  EXPECT_EQ(h().prefs().getFloat(keys::kSound), 1.f);
  EXPECT_TRUE(get<eng::Toggle>("UI/Music")->isOn());
  EXPECT_FLOAT_EQ(get<eng::AudioSource>("Audio/Music")->volume(), 0.6f);
  EXPECT_FLOAT_EQ(get<eng::AudioSource>("Audio/Click")->volume(), 0.8f);
  EXPECT_TRUE(get<eng::AudioSource>("Audio/Music")->isPlaying());

  // Switching music off is stored and heard at once, and a second visit of this run keeps it.
  get<eng::Toggle>("UI/Music")->setIsOn(false);
  h().step();
  EXPECT_EQ(h().prefs().getFloat(keys::kMusic), 0.f);
  EXPECT_EQ(get<eng::AudioSource>("Audio/Music")->volume(), 0.f);
  reloadMenu();
  EXPECT_EQ(h().prefs().getFloat(keys::kMusic), 0.f);
  EXPECT_FALSE(get<eng::Toggle>("UI/Music")->isOn());
  EXPECT_EQ(get<eng::AudioSource>("Audio/Music")->volume(), 0.f);
  EXPECT_TRUE(get<eng::Toggle>("UI/Sound")->isOn());
}

TEST_F(MainMenuTest, TheMenuStartsTimeAgainAfterAPausedLevel) {
  start();
  // Set before the scene opens, as a level left while paused would leave it; the 1 below must then
  // come from opening the menu.
  h().engine().time().setTimeScale(0.f);
  openMenu();
  EXPECT_EQ(h().engine().time().timeScale(), 1.f);
}

TEST_F(MainMenuTest, ALockOpensExactlyWhenItsKeyHoldsOneAndLevelTenOpensTheTimeTrial) {
  struct Case {
    std::vector<std::pair<int, int>> stored;  // level, value
    std::set<int> open;
    bool timeTrialOpen;
  } cases[] = {
      {{}, {0}, false},                      // a fresh installation
      {{{1, 1}, {2, 1}}, {0, 1, 2}, false},  //
      {{{3, 2}, {4, -1}}, {0}, false},       // compared with 1 exactly
      {{{10, 1}}, {0, 10}, true},            // classic level 9 done
      {{{9, 1}, {11, 1}, {14, 1}}, {0, 9, 11, 14}, false},
  };
  // Each row begins again with start(), so keys stored by one row do not open locks in the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.open));
    start();
    for (auto [level, value] : c.stored) h().prefs().setInt(keys::unlockedLevel(level), value);
    openMenu();
    // The lock object is what is shown, so the test is inverted: an open level has an inactive
    // lock. With {10, 1} stored, L0 and L10 are hidden and the other thirteen locks stay up. Level
    // 0 is open in each row although no row stores a key for it.
    for (int i = 0; i < 15; ++i)
      EXPECT_EQ(active("Locks/L" + std::to_string(i)), c.open.count(i) == 0) << "level " << i;
    // Only the key of level 10 counts here: the row with 9, 11 and 14 opens three levels and still
    // keeps this lock.
    EXPECT_EQ(active("Locks/TimeTrial"), !c.timeTrialOpen);
    EXPECT_EQ(get<eng::Text>("UI/Score")->text(), "0");
  }
}

TEST_F(MainMenuTest, PlayOpensTheLoadingScreenOnlyForAFetchedFlagBeforeItsAdWasShown) {
  struct Case {
    const char* name;
    TaskStatus outcome;
    bool hold;  // the fetch has not completed when Play is pressed
    const char* flag;
    int adShown;
    bool loadingScreen;
  } cases[] = {
      {"flag on", TaskStatus::Completed, false, "true", 0, true},
      {"ad already shown", TaskStatus::Completed, false, "true", 1, false},
      {"flag off", TaskStatus::Completed, false, "false", 0, false},
      {"fetch not back yet", TaskStatus::Completed, true, "true", 0, false},
      {"fetch failed", TaskStatus::Faulted, false, "true", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    remote->outcome = c.outcome;
    remote->hold = c.hold;
    remote->served = {{"interstitial_mode_loading", c.flag}};
    // The flag already reads "true" in the held and the failed row, yet the loading screen must
    // stay closed there. This shows that the menu waits for a completed fetch and does not merely
    // read the value.
    remote->active = remote->served;  // what an earlier run activated
    h().prefs().setInt(keys::kModeLoadingAdShown, c.adShown);
    openMenu();
    // Gives a fetch that is not held the chance to report back before Play is pressed.
    h().step();
    stopClick();
    ASSERT_TRUE(call("Play"));
    EXPECT_TRUE(clickPlaying());
    EXPECT_EQ(active("Panels/loadingModePanel"), c.loadingScreen);
    // Exactly one of the two panels opens, whichever way the rule goes, while the back button
    // comes with both.
    EXPECT_EQ(active("Panels/modeSelection"), !c.loadingScreen);
    EXPECT_TRUE(active("Panels/backModeSel"));
  }
}

TEST_F(MainMenuTest, ThePanelOperationsMoveBetweenThePanelsAndEachPlaysTheClick) {
  using Panels = std::set<std::string>;
  struct Step {
    const char* op;
    eng::OpArg arg;
    // The complete set of active panels after the step, not just those it opens.
    Panels shown;
  };
  // Each road is walked in order from a freshly started menu, so a step depends on the ones before
  // it. Mode 7 closes the mode selection without opening a level panel, but leaves the back
  // button, so ExitModeSel still leads home. Exit is the one step that also takes mainMenuPanel
  // away.
  const std::vector<std::vector<Step>> roads = {
      {{"Play", {}, {"modeSelection", "backModeSel", "mainMenuPanel"}},
       {"ModeSelection",
        0,
        {"classicLevelsPanel", "backClassicLevels", "backModeSel", "mainMenuPanel"}},
       {"ExitClassicLevels", {}, {"modeSelection", "backModeSel", "mainMenuPanel"}},
       {"ModeSelection",
        1,
        {"timeTrialLevelsPanel", "backTimeTrial", "backModeSel", "mainMenuPanel"}},
       {"ExitTimeTial", {}, {"modeSelection", "backModeSel", "mainMenuPanel"}},
       {"ExitModeSel", {}, {"mainMenuPanel"}}},
      {{"Play", {}, {"modeSelection", "backModeSel", "mainMenuPanel"}},
       {"ModeSelection", 7, {"backModeSel", "mainMenuPanel"}},  // no mode panel at all
       {"ExitModeSel", {}, {"mainMenuPanel"}}},
      {{"SettingOn", {}, {"settingsPanel", "mainMenuPanel"}},
       {"CloseSetting", {}, {"mainMenuPanel"}},
       {"Exit", {}, {"quitPanel"}},
       {"ExitNO", {}, {"mainMenuPanel"}}},
  };
  for (const auto& road : roads) {
    startMenu();
    for (const Step& s : road) {
      SCOPED_TRACE(s.op);
      stopClick();
      ASSERT_TRUE(call(s.op, s.arg));
      EXPECT_EQ(shownPanels(), s.shown);
      EXPECT_TRUE(clickPlaying());
    }
  }
}

TEST_F(MainMenuTest, ALevelButtonStoresTheLevelAndTheGarageButtonMarksAGarageVisit) {
  startMenu();
  ASSERT_TRUE(call("OnLevelClick", 12));
  // Checked before the step, so the level has to be stored by the click itself and not by the
  // scene change that follows.
  EXPECT_EQ(h().prefs().getInt(keys::kCurrentLevel), 12);
  h().step();
  EXPECT_EQ(h().scene().name(), "CarSelection");
  // The flag is static and so survives a scene change; the level path must leave it false, or the
  // next scene would take the visit for a garage visit.
  EXPECT_FALSE(game::MainMenuFlags::isGarage);

  // The level button has led to another scene, so the menu is loaded again before its garage
  // button can be pressed.
  reloadMenu();
  ASSERT_TRUE(call("MenuGarage"));
  h().step();
  EXPECT_EQ(h().scene().name(), "CarSelection");
  EXPECT_TRUE(game::MainMenuFlags::isGarage);
  EXPECT_EQ(h().prefs().getInt(keys::kCurrentLevel), 12) << "the garage button keeps the level";
}

TEST_F(MainMenuTest, QuitAsksFirstAndYesEndsTheApplication) {
  startMenu();
  ASSERT_TRUE(call("Exit"));
  // Exit only asks; the application may not end before ExitYes.
  EXPECT_FALSE(h().engine().quitRequested());
  ASSERT_TRUE(call("ExitYes"));
  EXPECT_TRUE(h().engine().quitRequested());
}

TEST_F(MainMenuTest, TheControlSchemeSwitchesThePackageAndItsMessageGoesAfterOneSecond) {
  struct Case {
    int index;
    bool tilt, wheel;
    const char* message;
  } cases[] = {{0, false, false, "Controller Type Arrows Selected."},
               {1, true, false,
                "Controller Type Accelerometer Selected.\nOn this computer: tilt with Q and E."},
               {2, false, true, "Controller Type Steering Wheel Selected."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    startMenu();
    // Silences any click from opening the menu, without which the check for no click below would
    // prove nothing.
    stopClick();
    ASSERT_TRUE(call("ChangeController", c.index));
    auto& settings = vehiclekit::VehicleSettings::instance(h().engine());
    EXPECT_EQ(settings.tiltSteering, c.tilt);
    EXPECT_EQ(settings.wheelSteering, c.wheel);
    EXPECT_EQ(get<eng::Text>("UI/Controller")->text(), c.message);
    EXPECT_FALSE(clickPlaying()) << "the scheme buttons play no click";
    // 0.9 s and then 0.2 s more put the two checks at 0.9 s and 1.1 s, on either side of the
    // one-second limit.
    run(0.9f);
    EXPECT_EQ(get<eng::Text>("UI/Controller")->text(), c.message);
    run(0.2f);
    EXPECT_EQ(get<eng::Text>("UI/Controller")->text(), "");
  }

  // Another index changes nothing and shows nothing; a newer message outlives an earlier timer.
  call("ChangeController", 3);
  // Still true from the last row, index 2, which shows that index 3 left the scheme alone.
  EXPECT_TRUE(vehiclekit::VehicleSettings::instance(h().engine()).wheelSteering);
  EXPECT_EQ(get<eng::Text>("UI/Controller")->text(), "");
  call("ChangeController", 0);
  // The first message starts at 0 s and the second at 0.6 s. At 1.2 s the first timer has run out
  // but the second message is only 0.6 s old and must remain; at 1.8 s it is 1.2 s old and gone.
  run(0.6f);
  call("ChangeController", 1);
  run(0.6f);
  // The first 39 characters are the sentence itself, without the extra line that a computer adds.
  EXPECT_EQ(get<eng::Text>("UI/Controller")->text().substr(0, 39),
            "Controller Type Accelerometer Selected.");
  run(0.6f);
  EXPECT_EQ(get<eng::Text>("UI/Controller")->text(), "");
}

TEST_F(MainMenuTest, FreeCoinsCanBePressedOnlyWhenARewardedVideoWasReadyOnEntry) {
  for (bool ready : {false, true}) {
    SCOPED_TRACE(ready);
    start();
    if (ready) video->ready.insert("Rewarded_Android");
    openMenu();
    EXPECT_EQ(get<eng::Button>("UI/FreeCoins")->interactable(), ready);
    // Readiness is withdrawn after entry, and the button must not follow it.
    video->ready.clear();
    h().step();
    EXPECT_EQ(get<eng::Button>("UI/FreeCoins")->interactable(), ready) << "decided on entry only";
  }
  // The menu from the last pass, where the button was enabled, is still open. The loop emptied the
  // ready set, so the video is put back before it is asked for.
  video->ready.insert("Rewarded_Android");
  ASSERT_TRUE(call("OnClickFreeCoins"));
  EXPECT_EQ(video->shows, std::vector<std::string>{"Rewarded_Android"});
  EXPECT_TRUE(clickPlaying());
}

TEST_F(MainMenuTest, TheMenuBannerFollowsItsFlagAfterACompletedFetchOnly) {
  struct Case {
    TaskStatus outcome;
    const char* flag;
    int shows, hides;
    const char* line;
  } cases[] = {{TaskStatus::Completed, "true", 1, 0, "Fetch completed successfully!"},
               {TaskStatus::Completed, "off", 0, 1, "Fetch completed successfully!"},
               {TaskStatus::Faulted, "true", 0, 0, "Fetch encountered an error."},
               {TaskStatus::Canceled, "true", 0, 0, "Fetch canceled."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    start();
    remote->outcome = c.outcome;
    // Both maps get the flag, so "true" is at hand even when the fetch fails or is cancelled. Zero
    // shows and zero hides in those rows mean that the menu did not act on the value at all.
    remote->served = remote->active = {{"banner_ad_main_menu", c.flag}};
    openMenu();
    h().step();
    EXPECT_EQ(calls("showBanner"), c.shows);
    // After a completed fetch a flag that is not on leads to an explicit hide, as the "off" row
    // shows, rather than to no call.
    EXPECT_EQ(calls("hideBanner"), c.hides);
    EXPECT_EQ(menu().isDataFetched, c.outcome == TaskStatus::Completed);
    EXPECT_GE(h().log().count(c.line), 1);
  }
}

TEST_F(MainMenuTest, TheThreeLinksOpenTheirSettingsAndOnlyWebAddressesReachTheOpener) {
  startMenu();
  std::vector<std::string> opened;
  // Replaces the opener with a recorder, so the test sees which addresses get through and no
  // browser is started.
  h().host().setUrlOpener([&](const std::string& url) { opened.push_back(url); });
  auto settings = std::make_shared<eng::Settings>();
  settings->links = {"https://dev.example/page", "http://store.example/app?id=1",
                     "javascript:alert(1)"};
  // Provided after the menu has started, so the links have to be looked up when a button is
  // pressed. Their order matches the operations below: MoreGames, RateUs, Policies.
  h().engine().services().provide<eng::Settings>(settings);
  // The third link is refused, yet its operation still succeeds and plays the click; only the
  // opener is not reached.
  for (const char* op : {"MoreGames", "RateUs", "Policies"}) {
    stopClick();
    ASSERT_TRUE(call(op));
    EXPECT_TRUE(clickPlaying()) << op;
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"https://dev.example/page",
                                              "http://store.example/app?id=1"}));
  EXPECT_TRUE(h().log().contains("URL: refused to open \"javascript:alert(1)\""));
}

TEST_F(MainMenuTest, WithoutSettingsALinkIsAnErrorLineNotACrash) {
  startMenu();
  // Takes the settings service away while the menu is open; the operation must still return
  // normally and log exactly one line.
  h().engine().services().provide<eng::Settings>(nullptr);
  ASSERT_TRUE(call("Policies"));
  EXPECT_EQ(h().log().count("GAME: no settings are loaded; the privacy policy is not opened"), 1);
}

}  // namespace
