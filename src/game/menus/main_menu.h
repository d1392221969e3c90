/// MainMenu, the controller of the "MainMenu" scene: switches, coins, level grid and locks, the
/// panels between Play and the garage, free coins, control scheme, links, quit, banner and the
/// daily reward. Created with its scene; its routines end with it. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/audio_source.h"
#include "platform/component.h"
#include "platform/device.h"
#include "platform/handle.h"
#include "platform/reflect.h"
#include "platform/remote_config.h"
#include "platform/routine.h"
#include "platform/settings.h"
#include "platform/ui.h"

class MainMenu : public eng::Component {
 public:
  MainMenu() = default;
  static void reflect(eng::TypeBuilder<MainMenu>& t);

  /// Process-wide, never stored: set once the first menu of the run has switched music and sound
  /// on.
  static inline bool falseis = false;
  /// Test only: back to the value of a fresh process.
  static void resetForTests() { falseis = false; }

  // Panels and scenes.
  void PlaySound();
  void SettingOn();
  void CloseSetting();
  void Play();
  void ExitModeSel();
  void ModeSelection(int no);
  void ExitClassicLevels();
  void ExitTimeTial();
  void OnLevelClick(int no);
  void MenuGarage();
  void Exit();
  void ExitYes();
  void ExitNO();
  void MoreGames();
  void RateUs();
  void Policies();
  void WatchVideoCoins();
  void OnClickFreeCoins();
  void ChangeController(int index);

  // Daily reward (main_menu_daily_reward.cpp).
  void GetDailyReward();
  void ClaimButton();
  void RewardOkayBtn();

  void FetchDataAsync();
  void FetchComplete(const eng::TaskResult& result);

  // Editor fields.
  std::vector<eng::Ref<eng::GameObject>> lockArray;
  eng::Ref<eng::GameObject> timeTrialLock;
  eng::Ref<eng::GameObject> modeSelection, backModeSel;
  eng::Ref<eng::GameObject> classicLevelsPanel, backClassicLevels;
  eng::Ref<eng::GameObject> timeTrialLevelsPanel, backTimeTrial;
  eng::Ref<eng::GameObject> loadingModePanel;
  eng::Ref<eng::GameObject> settingsPanel;
  eng::Ref<eng::GameObject> quitPanel, mainMenuPanel;
  eng::Ref<eng::AudioSource> backGroundMusic;
  eng::Ref<eng::AudioSource> sound;
  float musicVol = 1.f, soundVol = 1.f;
  eng::Ref<eng::Toggle> musicToggle, soundToggle;
  eng::Ref<eng::Text> scoreText;
  eng::Ref<eng::Button> freeCoinsBtn;
  eng::Ref<eng::Text> controllersel;

  eng::Ref<eng::Button> dailyRewardBtn;
  eng::Ref<eng::GameObject> rewardPanel;
  eng::Ref<eng::GameObject> rewardNotReady;
  eng::Ref<eng::Text> rewardTimerText;
  std::vector<eng::Ref<eng::Image>> rewardBtns;
  float rewardTimer = 86400.f;

  // Kept state.
  bool isDataFetched = false;
  bool banner_menu_bool = false;
  bool interestial_mode_loading = false;
  int DT_H = 0, DT_M = 0, DT_S = 0;
  float currentTime = 0.f;
  float timeRemaining = 0.f;
  bool isRewardActive = false;
  int day = 0;
  int dailyRewardCoins = 0;

 protected:
  void awake() override;
  void onEnable() override;
  void start() override;
  void update() override;

 private:
  void openLink(std::string eng::Settings::Links::*address, const char* what);
  void rewardClock();
  void refreshRewardContainers();
  void recordClaim();
  eng::Routine lastClaimKeeper();
  eng::Routine hideNotReady();

  unsigned controllerMessages_ = 0;
  /// A claim opened by GetDailyReward and not yet paid: ClaimButton pays once per opening.
  bool claimOpen_ = false;
  /// The date of the claim the keepers hold on to; unset until the first claim of this visit.
  eng::LocalDateTime lastClaim_{};
  bool claimedThisVisit_ = false;
};
