/// Managers::GameManager, the controller of the gameplay scene: switches on the chosen vehicle and
/// level, places the vehicle and fixes the reward from the level's LevelData, shows the balance,
/// runs the two endings of a level (completion, failure) and the pause panel. A failure keeps the
/// words of its cause for the failed panel; a completion keeps the figures of the run for the
/// medals and stores the level's best results. Its timed sequences belong to it and end with the
/// scene. Main thread only.
#pragma once

#include <functional>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "game/gameplay/level_data.h"
#include "game/gameplay/level_tally.h"
#include "game/gameplay/medals.h"
#include "game/shared/gameplay_roles.h"
#include "platform/audio_clip.h"
#include "platform/audio_source.h"
#include "platform/component.h"
#include "platform/event.h"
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
  /// Plays the level just completed again: "CurrentLevel" back to it, then the scene reloads.
  /// (Retry after a completion plays the next level, as "CurrentLevel" has already moved on.)
  void Replay();
  void Home();

  /// Fail() with `reason` as the words the failed panel shows ("Time ran out").
  void failBecause(const std::string& reason);
  /// Raises `event`; a Fail() among its listeners has `reason` as its cause. A trigger raises its
  /// event this way, so an event that fails nothing leaves no cause behind.
  void raiseFor(const eng::Event& event, const std::string& reason);
  /// What ended the level in words ("You hit the red car"); empty while it runs, and for a
  /// failure nobody named.
  const std::string& failReason() const { return failReason_; }

  /// The level being played (its LevelData), found on the first frame; null before or without.
  LevelData* levelData() const { return levelData_.get(); }
  /// The figures of a completed run, taken as park was pressed.
  const medals::Run& run() const { return run_; }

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
  /// True from the first Complete() on, when that was the level's ending.
  bool levelWon() const { return levelWon_; }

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
  medals::Run measureRun() const;
  void withReason(const std::string& reason, const std::function<void()>& act);
  eng::Routine FailFunc();
  eng::Routine exitPauseLater(unsigned pause);
  void showEndInterstitial();
  void applySwitch(eng::Toggle* toggle, std::string_view key, eng::AudioSource* source,
                   float onVolume);

  eng::Ref<LevelData> levelData_;
  eng::Ref<LevelTally> tally_;
  int levelPlayed_ = -1;  ///< "CurrentLevel" on the first frame
  medals::Run run_;
  std::string failReason_;
  const std::string* pendingReason_ = nullptr;  ///< while raiseFor() runs its event
  bool levelEnded_ = false;
  bool levelWon_ = false;
  bool endingFrozeTime_ = false;  ///< the ending has set the time scale to 0 (resume is over)
  unsigned controlTextGeneration_ = 0;
  unsigned pauses_ = 0;  ///< pauses so far; a timed return knows which one it ends
};

}  // namespace Managers
