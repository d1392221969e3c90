/// What the gameplay screen tells about the level itself: LevelBanner shows the level's number
/// and title for a few seconds of play when it starts, and LevelSummary fills the complete panel
/// with the reward, the time driven and the stars that time earns against the level's par. Both
/// read the active level's LevelData; texts and stars are scene objects held by Ref. Main thread.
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

/// Stars earned by `seconds` against `par` (three-star and two-star times): 3, 2 or 1; 1 when the
/// level has no par.
int starsFor(float seconds, const std::vector<float>& par);
/// "m:ss.t" for a driving time.
std::string drivingTime(float seconds);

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
  eng::Ref<eng::Text> rewardText, timeText;
  std::vector<eng::Ref<eng::GameObject>> stars;  ///< shown one by one, as many as earned

 protected:
  void onEnable() override;
};
