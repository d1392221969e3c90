/*
 * Builds the main menu scene as JSON text and loads it for the menu tests. menuSceneJson creates
 * the objects group by group and fills `fields` alongside with the paths to them; a path works
 * only while it matches the group and object names, and the MainMenu component receives the whole
 * set last. startMenu starts the harness and hands over to openMenu, which adds the garage scene
 * and an AdsManager before reloadMenu loads the menu. SetUp and TearDown clear state that is held
 * outside the harness.
 */
#include "game/support/menu_fixture.h"

#include <nlohmann/json.hpp>

#include "game/ads/ads_manager.h"
#include "game/menus/main_menu.h"
#include "game/shared/menu_flags.h"
#include "game/shared/scene_names.h"
#include "platform/vehicle.h"

namespace test {
namespace {

using nlohmann::json;

json object(const std::string& name, json components = json::array(), bool active = true) {
  json o = {{"name", name}, {"components", std::move(components)}};
  if (!active) o["active"] = false;
  return o;
}

json group(const std::string& name, json children) {
  return {{"name", name}, {"children", std::move(children)}};
}

json component(const std::string& type, json fields = json::object()) {
  return {{"type", type}, {"fields", std::move(fields)}};
}

// Each name is used twice, as an object under "Panels" and as the MainMenu field that points to
// it, so a new entry must be spelled like the field. All of these start inactive; the main panel
// starts active and the loading panel carries components, so both are added separately.
const char* const kPanels[] = {
    "modeSelection",        "backModeSel",   "classicLevelsPanel", "backClassicLevels",
    "timeTrialLevelsPanel", "backTimeTrial", "settingsPanel",      "quitPanel",
    "rewardPanel",          "rewardNotReady"};

}  // namespace

std::string menuSceneJson(float loadingDelay) {
  json fields = {{"musicVol", 0.6}, {"soundVol", 0.8}};
  json panels = json::array();
  for (const char* p : kPanels) {
    panels.push_back(object(p, json::array(), false));
    fields[p] = std::string("Panels/") + p;
  }
  panels.push_back(object("mainMenuPanel"));
  fields["mainMenuPanel"] = "Panels/mainMenuPanel";
  json loading = object(
      "loadingModePanel",
      json::array({component("ModeLoadingScript", {{"fillImage", "Panels/loadingModePanel/Fill"},
                                                   {"loadingDelay", loadingDelay},
                                                   {"mainMenuScript", "Menu"}})}),
      false);
  // The local object() takes no children, so the fill image is attached here, before push_back
  // copies the entry into the panels.
  loading["children"] = json::array({object(
      "Fill",
      json::array({component("Image", {{"fillMethod", "horizontal"}, {"fillAmount", 0}})}))});
  panels.push_back(loading);
  fields["loadingModePanel"] = "Panels/loadingModePanel";

  json locks = json::array(), lockRefs = json::array();
  // lockRefs grows in step with the locks, so entry i of lockArray is the object "L" plus i. Only
  // i = 0 gets active = false.
  for (int i = 0; i < 15; ++i) {
    locks.push_back(object("L" + std::to_string(i), json::array(), i != 0));
    lockRefs.push_back("Locks/L" + std::to_string(i));
  }
  locks.push_back(object("TimeTrial"));
  fields["lockArray"] = lockRefs;
  fields["timeTrialLock"] = "Locks/TimeTrial";

  json days = json::array(), dayRefs = json::array();
  // Days count from 1 while the array counts from 0: rewardBtns[0] is Day1 and rewardBtns[6] is
  // Day7.
  for (int d = 1; d <= 7; ++d) {
    days.push_back(object("Day" + std::to_string(d), json::array({component("Image")})));
    dayRefs.push_back("Reward/Day" + std::to_string(d));
  }
  fields["rewardBtns"] = dayRefs;

  json ui = json::array({
      object("Music", json::array({component("Toggle")})),
      object("Sound", json::array({component("Toggle")})),
      object("Score", json::array({component("Text")})),
      object("Controller", json::array({component("Text")})),
      object("Clock", json::array({component("Text")})),
      object("FreeCoins", json::array({component("Button")})),
      object("Daily", json::array({component("Button")})),
  });
  // update() overwrites keys that exist already. The two reward panels were set by the panel loop
  // to these same paths, so their values do not change.
  fields.update({{"musicToggle", "UI/Music"},
                 {"soundToggle", "UI/Sound"},
                 {"scoreText", "UI/Score"},
                 {"controllersel", "UI/Controller"},
                 {"rewardTimerText", "UI/Clock"},
                 {"freeCoinsBtn", "UI/FreeCoins"},
                 {"dailyRewardBtn", "UI/Daily"},
                 {"rewardPanel", "Panels/rewardPanel"},
                 {"rewardNotReady", "Panels/rewardNotReady"},
                 {"backGroundMusic", "Audio/Music"},
                 {"sound", "Audio/Click"}});

  json audio = group(
      "Audio",
      json::array({
          object("Music", json::array({component(
                              "AudioSource",
                              {{"clip", "test_win"}, {"loop", true}, {"playOnAwake", false}})})),
          object("Click", json::array({component(
                              "AudioSource", {{"clip", "test_click"}, {"playOnAwake", false}})})),
      }));
  json doc = {
      {"objects", json::array({audio, group("Panels", panels), group("Locks", locks),
                               group("UI", ui), group("Reward", days),
                               object("Menu", json::array({component("MainMenu", fields)}))})}};
  return doc.dump();
}

void MenuTest::SetUp() {
  GameTest::SetUp();
  MainMenu::resetForTests();
  game::MainMenuFlags::resetForTests();
  vehiclekit::VehicleSettings::reset();
}

void MenuTest::TearDown() {
  GameTest::TearDown();
  vehiclekit::VehicleSettings::reset();
}

Harness& MenuTest::startMenu(float loadingDelay, int memoryMB) {
  start(memoryMB);
  openMenu(loadingDelay);
  return h();
}

// Needs the engine that start() creates. The garage scene is a single empty object, enough for a
// button that loads it by name.
void MenuTest::openMenu(float loadingDelay) {
  h().engine().scenes().addSource(game::scenes::kCarSelection,
                                  R"({"objects": [{"name": "Garage"}]})");
  game::ensureAdsManager(h().engine());
  reloadMenu(loadingDelay);
}

// A failed assertion leaves only this helper: the failure is recorded, the frame is skipped and
// the calling test carries on.
void MenuTest::reloadMenu(float loadingDelay) {
  ASSERT_TRUE(h().loadJson(game::scenes::kMainMenu, menuSceneJson(loadingDelay)));
  h().step();
}

}  // namespace test
