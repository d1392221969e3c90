/*
 * Runs the main menu: its sound switches, level locks, panels and ways into other scenes. awake
 * brings volumes and toggles in line with the stored switches, start opens the locks of unlocked
 * levels, and update keeps score and switches current each frame. Buttons call the operations
 * registered in reflect, which mostly show and hide panels. Enabling the menu also starts a remote
 * fetch, and Play reads its own remote flag only once that fetch has succeeded.
 */
#include "game/menus/main_menu.h"

#include "game/shared/ads_calls.h"
#include "game/shared/control_scheme.h"
#include "game/shared/menu_flags.h"
#include "game/shared/pref_keys.h"
#include "game/shared/remote_flags.h"
#include "game/shared/scene_names.h"
#include "game/shared/sound_switch.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/settings.h"
#include "platform/vehicle_controls.h"

namespace {

// Levels are numbered 0 to 14; the time trials begin at 10.
constexpr int kLevelCount = 15;
constexpr int kFirstTimeTrialLevel = 10;

// An unassigned reference is skipped, so the panel operations work in a scene that leaves some of
// them out.
void setActive(const eng::Ref<eng::GameObject>& object, bool on) {
  if (eng::GameObject* o = object.get()) o->setActive(on);
}

}  // namespace

void MainMenu::reflect(eng::TypeBuilder<MainMenu>& t) {
  t.field("lockArray", &MainMenu::lockArray)
      .field("timeTrialLock", &MainMenu::timeTrialLock)
      .field("modeSelection", &MainMenu::modeSelection)
      .field("backModeSel", &MainMenu::backModeSel)
      .field("classicLevelsPanel", &MainMenu::classicLevelsPanel)
      .field("backClassicLevels", &MainMenu::backClassicLevels)
      .field("timeTrialLevelsPanel", &MainMenu::timeTrialLevelsPanel)
      .field("backTimeTrial", &MainMenu::backTimeTrial)
      .field("loadingModePanel", &MainMenu::loadingModePanel)
      .field("settingsPanel", &MainMenu::settingsPanel)
      .field("quitPanel", &MainMenu::quitPanel)
      .field("mainMenuPanel", &MainMenu::mainMenuPanel)
      .field("backGroundMusic", &MainMenu::backGroundMusic)
      .field("sound", &MainMenu::sound)
      .field("musicVol", &MainMenu::musicVol)
      .field("soundVol", &MainMenu::soundVol)
      .field("musicToggle", &MainMenu::musicToggle)
      .field("soundToggle", &MainMenu::soundToggle)
      .field("scoreText", &MainMenu::scoreText)
      .field("freeCoinsBtn", &MainMenu::freeCoinsBtn)
      .field("controllersel", &MainMenu::controllersel)
      .field("dailyRewardBtn", &MainMenu::dailyRewardBtn)
      .field("rewardPanel", &MainMenu::rewardPanel)
      .field("rewardNotReady", &MainMenu::rewardNotReady)
      .field("rewardTimerText", &MainMenu::rewardTimerText)
      .field("rewardBtns", &MainMenu::rewardBtns)
      .field("rewardTimer", &MainMenu::rewardTimer)
      .op("PlaySound", &MainMenu::PlaySound)
      .op("SettingOn", &MainMenu::SettingOn)
      .op("CloseSetting", &MainMenu::CloseSetting)
      .op("Play", &MainMenu::Play)
      .op("ExitModeSel", &MainMenu::ExitModeSel)
      .op("ModeSelection", &MainMenu::ModeSelection)
      .op("ExitClassicLevels", &MainMenu::ExitClassicLevels)
      .op("ExitTimeTial", &MainMenu::ExitTimeTial)
      .op("OnLevelClick", &MainMenu::OnLevelClick)
      .op("MenuGarage", &MainMenu::MenuGarage)
      .op("Exit", &MainMenu::Exit)
      .op("ExitYes", &MainMenu::ExitYes)
      .op("ExitNO", &MainMenu::ExitNO)
      .op("MoreGames", &MainMenu::MoreGames)
      .op("RateUs", &MainMenu::RateUs)
      .op("Policies", &MainMenu::Policies)
      .op("WatchVideoCoins", &MainMenu::WatchVideoCoins)
      .op("OnClickFreeCoins", &MainMenu::OnClickFreeCoins)
      .op("ChangeController", &MainMenu::ChangeController)
      .op("GetDailyReward", &MainMenu::GetDailyReward)
      .op("ClaimButton", &MainMenu::ClaimButton)
      .op("RewardOkayBtn", &MainMenu::RewardOkayBtn);
}

void MainMenu::awake() {
  // The time scale is engine-wide, so one changed by the previous scene would otherwise carry over
  // into the menu.
  engine().time().setTimeScale(1.f);
  auto& prefs = engine().prefs();
  // While `falseis` is false, both switches are stored as on, whatever was stored before; setting
  // it keeps a later pass from overriding the player's choice.
  if (!falseis) {
    prefs.setFloat(game::keys::kMusic, 1.f);
    prefs.setFloat(game::keys::kSound, 1.f);
    falseis = true;
  }
  engine().audio().setListenerVolume(1.f);
  if (auto* m = backGroundMusic.get()) m->play();

  // Only exactly 1 counts as on. Music that is off still plays, at volume 0. The toggles are set
  // without notifying, so restoring their state does not look like a player's press.
  const bool musicOn = prefs.getFloat(game::keys::kMusic) == 1.f;
  if (auto* m = backGroundMusic.get()) m->setVolume(musicOn ? musicVol : 0.f);
  if (auto* t = musicToggle.get()) t->setIsOnWithoutNotify(musicOn);
  const bool soundOn = prefs.getFloat(game::keys::kSound) == 1.f;
  if (auto* s = sound.get()) s->setVolume(soundOn ? soundVol : 0.f);
  if (auto* t = soundToggle.get()) t->setIsOnWithoutNotify(soundOn);
}

void MainMenu::onEnable() {
  if (auto* b = freeCoinsBtn.get()) {
    // Without an ads object the button is disabled, just as when no rewarded video is ready.
    game::AdsCalls* ads = game::adsFor("IsCheckVideoRewardedReady");
    b->setInteractable(ads && ads->IsCheckVideoRewardedReady());
  }
  FetchDataAsync();
}

void MainMenu::FetchDataAsync() {
  game::startRemoteFetch(*this, [this](const eng::TaskResult& r) { FetchComplete(r); });
}

void MainMenu::FetchComplete(const eng::TaskResult& result) {
  // A failed fetch leaves isDataFetched and the banner flag as they were.
  if (!game::finishRemoteFetch(engine(), result, game::FetchLog::Outcomes)) return;
  isDataFetched = true;
  banner_menu_bool = game::applyBannerFlag(engine(), game::remote_keys::kBannerMainMenu);
}

// Locks only ever open here; level 0 has no key and its lock starts hidden in the scene.
void MainMenu::start() {
  auto& prefs = engine().prefs();
  // The size test allows a lockArray shorter than the level count; levels beyond its end have no
  // lock to hide.
  for (int i = 0; i < kLevelCount; ++i)
    if (prefs.getInt(game::keys::unlockedLevel(i)) == 1 && i < static_cast<int>(lockArray.size()))
      setActive(lockArray[i], false);
  // The time trial mode has one lock of its own, which opens together with its first level.
  if (prefs.getInt(game::keys::unlockedLevel(kFirstTimeTrialLevel)) == 1)
    setActive(timeTrialLock, false);
}

void MainMenu::update() {
  auto& prefs = engine().prefs();
  // Read again each frame, so coins added while the menu is open show without any message to it.
  if (auto* t = scoreText.get()) t->setText(std::to_string(prefs.getInt(game::keys::kTotalScore)));
  // The switches are polled here, so the toggles need no event operation of their own.
  game::applySwitch(prefs, musicToggle.get(), game::keys::kMusic, backGroundMusic.get(), musicVol);
  game::applySwitch(prefs, soundToggle.get(), game::keys::kSound, sound.get(), soundVol);
  rewardClock();
}

void MainMenu::PlaySound() {
  if (auto* s = sound.get()) s->play();
}

void MainMenu::SettingOn() {
  PlaySound();
  setActive(settingsPanel, true);
}

void MainMenu::CloseSetting() {
  PlaySound();
  setActive(settingsPanel, false);
}

void MainMenu::Play() {
  PlaySound();
  // Read at each press rather than kept from the fetch; before a successful fetch the flag keeps
  // the value it already had.
  if (isDataFetched)
    interestial_mode_loading =
        game::readRemoteFlag(engine(), game::remote_keys::kInterstitialModeLoading);
  // The loading panel comes up only while the stored mark is 0 and the flag is on; otherwise mode
  // selection opens directly. The back button is shown in both cases.
  if (engine().prefs().getInt(game::keys::kModeLoadingAdShown) == 0 && interestial_mode_loading)
    setActive(loadingModePanel, true);
  else
    setActive(modeSelection, true);
  setActive(backModeSel, true);
}

void MainMenu::ExitModeSel() {
  PlaySound();
  setActive(modeSelection, false);
  setActive(backModeSel, false);
}

// 0 opens the classic levels and 1 the time trials, each with its own back button. Any other
// number just closes the mode panel.
void MainMenu::ModeSelection(int no) {
  PlaySound();
  setActive(modeSelection, false);
  if (no == 0) {
    setActive(classicLevelsPanel, true);
    setActive(backClassicLevels, true);
  } else if (no == 1) {
    setActive(timeTrialLevelsPanel, true);
    setActive(backTimeTrial, true);
  }
}

// Undoes ModeSelection(0) and returns to the mode choice; ExitTimeTial does the same for mode 1.
void MainMenu::ExitClassicLevels() {
  PlaySound();
  setActive(classicLevelsPanel, false);
  setActive(backClassicLevels, false);
  setActive(modeSelection, true);
  setActive(backModeSel, true);
}

void MainMenu::ExitTimeTial() {
  PlaySound();
  setActive(timeTrialLevelsPanel, false);
  setActive(backTimeTrial, false);
  setActive(modeSelection, true);
  setActive(backModeSel, true);
}

void MainMenu::OnLevelClick(int no) {
  PlaySound();
  // Stored before the scene change, so that the scenes that follow can read which level was
  // picked.
  engine().prefs().setInt(game::keys::kCurrentLevel, no);
  engine().scenes().load(game::scenes::kCarSelection);
}

void MainMenu::MenuGarage() {
  // This leads to the same scene as OnLevelClick; the flag marks a visit made from the garage
  // button, and the stored level stays as it was.
  game::MainMenuFlags::isGarage = true;
  PlaySound();
  engine().scenes().load(game::scenes::kCarSelection);
}

// The quit question replaces the main panel instead of covering it; ExitNO swaps them back.
void MainMenu::Exit() {
  PlaySound();
  setActive(quitPanel, true);
  setActive(mainMenuPanel, false);
}

void MainMenu::ExitYes() {
  PlaySound();
  engine().quit();
}

void MainMenu::ExitNO() {
  PlaySound();
  setActive(quitPanel, false);
  setActive(mainMenuPanel, true);
}

// `address` is a pointer to member that selects which link to open, so the three link buttons
// share one path. `what` serves only the log line. Without settings the press still clicks, then
// logs an error and opens nothing.
void MainMenu::openLink(std::string eng::Settings::Links::*address, const char* what) {
  PlaySound();
  const eng::Settings* settings = engine().services().get<eng::Settings>();
  if (!settings) {
    eng::Log::error(std::string("GAME: no settings are loaded; the ") + what + " is not opened");
    return;
  }
  engine().openUrl(settings->links.*address);
}

void MainMenu::MoreGames() {
  openLink(&eng::Settings::Links::developerPage, "developer page");
}

void MainMenu::RateUs() {
  openLink(&eng::Settings::Links::storePage, "store page");
}

void MainMenu::Policies() {
  openLink(&eng::Settings::Links::privacyPolicy, "privacy policy");
}

// Only asks for the video; no coins are added here. Without an ads object the press just makes its
// sound.
void MainMenu::WatchVideoCoins() {
  if (game::AdsCalls* a = game::adsFor("ShowVideoAd_Rewarded")) a->ShowVideoAd_Rewarded();
  PlaySound();
}

void MainMenu::OnClickFreeCoins() {
  WatchVideoCoins();
}

void MainMenu::ChangeController(int index) {
  // The controls receive the index before the range test, which guards only the message below.
  vehiclekit::MobileButtons::ChangeController(index);
  if (index < 0 || index >= game::kControlSchemeCount) return;
  // Numbers this message. After two presses the counter stands at 2 while the first routine holds
  // 1, which tells an outdated message from the newest.
  const unsigned mine = ++controllerMessages_;
  startRoutine(game::controllerMessage(controllersel, index, controllerMessages_, mine));
}
