/// What the gameplay screen tells about the level itself: LevelBanner shows the level's number
/// and title for a few seconds of play when it starts; LevelSummary fills the complete panel with
/// the reward, the time driven, the coins picked up and the medals of the run against the level's
/// par, with what each was for or by how much it was missed; FailSummary puts the cause of a
/// failure on the failed panel. They read the level controller and the active level's LevelData;
/// texts and medals are scene objects held by Ref. Main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace Managers {
class GameManager;
}
class LevelData;

class LevelBanner : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<LevelBanner>& t);

  eng::Ref<eng::Text> title;
  float seconds = 3.f;  ///< game time the banner stays up, paused time not counted

 protected:
  void start() override;
  void update() override;

 private:
  float shownFor_ = 0.f;
};

class LevelSummary : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<LevelSummary>& t);

  eng::Ref<Managers::GameManager> gameManager;
  eng::Ref<eng::Text> rewardText, timeText, coinsText;
  // One entry per medal, in the order time, precision, clean: the object shown while the medal is
  // earned, the line of what the run did or by how much it missed, and the par line.
  std::vector<eng::Ref<eng::GameObject>> medals;
  std::vector<eng::Ref<eng::Text>> medalLines, medalPars;

 protected:
  void onEnable() override;
};

class FailSummary : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<FailSummary>& t);

  eng::Ref<Managers::GameManager> gameManager;
  eng::Ref<eng::Text> reasonText;  ///< shown with the cause, hidden for a failure without one

 protected:
  void onEnable() override;
};
