/// LevelBriefing: when a level starts, says what ends it, taken from the level itself: the
/// groups of the obstacles whose relays fail it ("parked cars"), the groups of its fail zones
/// ("the water") and the clock of a time trial; anything else only counts as a touch. Each rule is
/// explained once: the briefing shows when the level has a rule not yet shown ("RuleShown:" +
/// rule), so a level of a kind already met starts without it. On the first levels it also says
/// how to park. It gives way to the first level's driving lesson. It lies on the driving panel
/// and counts its seconds in game time, as LevelBanner does. Main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace eng {
class GameObject;
}

class LevelBriefing : public eng::Component {
 public:
  /// Levels below this one also tell how to park.
  static constexpr int kParkingLevels = 3;
  static void reflect(eng::TypeBuilder<LevelBriefing>& t);

  /// The rules of the level under `levelRoot`, in the order its pieces come, each once; a time
  /// limit adds "the clock".
  static std::vector<std::string> rulesOf(const eng::GameObject& levelRoot, bool timed);
  /// The briefing's text for those rules, with the parking line when `parking`.
  static std::string textFor(const std::vector<std::string>& rules, bool parking);

  eng::Ref<eng::Text> text;
  float seconds = 8.f;  ///< game time it stays up

 protected:
  void start() override;
  void update() override;

 private:
  float shownFor_ = 0.f;
};
