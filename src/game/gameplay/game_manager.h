/// Managers::GameManager, the controller of the gameplay scene: switches on the chosen vehicle and
/// level, places the vehicle and fixes the reward from the level's LevelData, shows the balance,
/// runs the two endings of a level (completion, failure) and the pause panel. Its timed sequences
/// belong to it and end with the scene. Main thread only.
#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "game/shared/gameplay_roles.h"
#include "platform/audio_clip.h"
#include "platform/audio_source.h"
#include "platform/component.h"
#include "platform/reflect.h"
#include "platform/remote_config.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace Managers {

class GameManager : public game::LevelController {
 public:
  GameManager() = default;
  static void reflect(eng::TypeBuilder<GameManager>& t);

  // Level endings and leaving the scene.
  void Complete() override;
  void Fail();
  void Next();
  void Retry();
  void Home();

  // Pause panel.
  void Pause();
  void Resumegame();
  void Controllersel(int index);
  void ExitPauseOnControllSel();
  void OnMusicChange();
  void OnSoundChange();
  void PlaySound();

  void FetchDataAsync();
  void FetchComplete(const eng::TaskResult& result);

  /// True from the first Complete() or Fail() on: the level has an ending and takes no other.
  bool levelEnded() const { return levelEnded_; }
  /// True when that ending was the completion.
  bool levelCompleted() const { return levelCompleted_; }

  // Editor fields.
  std::vector<eng::Ref<eng::GameObject>> levelsArray;
  std::vector<eng::Ref<eng::GameObject>> carsArray;
  int currentLevel = 0;
  eng::Ref<eng::GameObject> car;
  eng::Ref<eng::GameObject> gamePlayPanel, completePanel, failedPanel, pausePanel;
  eng::Ref<eng::GameObject> nextBtn;
  eng::Ref<eng::GameObject> pauseButton;
  float musicVol = 1.f, soundVol = 1.f;
  eng::Ref<eng::AudioSource> backGroundMusic;
  eng::Ref<eng::AudioSource> sound;
  eng::AudioClip winClip, crashClip;
  eng::Ref<eng::Toggle> musicToggle, soundToggle;
  eng::Ref<eng::Text> scoreText;
  eng::Ref<eng::Text> controllersel;

  // Kept state.
  eng::Ref<game::DashboardButton> gear_UI;  ///< the first gear button found at the first frame
  bool banner_gamePlay_bool = false;
  bool interestial_fail = false;
  bool interestial_comp = false;
  bool mRec_pause_bool = false;
  bool fetchIsCompleted = false;
  bool showAdCom = false;
  bool showAd = false;
  int levelScore = 0;

 protected:
  void awake() override;
  void onEnable() override;
  void start() override;
  void update() override;

 private:
  eng::Routine CompleteFunc();
  eng::Routine FailFunc();
  eng::Routine exitPauseLater();
  void showEndInterstitial();
  void applySwitch(eng::Toggle* toggle, std::string_view key, eng::AudioSource* source,
                   float onVolume);

  bool levelEnded_ = false;
  bool levelCompleted_ = false;
  bool endingFrozeTime_ = false;  ///< the ending has set the time scale to 0 (resume is over)
  unsigned controlTextGeneration_ = 0;
};

}  // namespace Managers
