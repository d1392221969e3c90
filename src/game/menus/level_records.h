/// LevelRecords: the level grid's record of play. Under the button of each level tile it places
/// the "ui/level_record" badge: three medal pips (time, precision, clean) lit for every medal
/// ever earned there ("BestMedals" + N) and a check once the level has been completed (a best time
/// stored, or, for progress from before the best times were kept, the next level unlocked). Filled
/// when the menu starts; the menu is built afresh on every visit. Main thread.
#pragma once

#include <vector>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"

namespace eng {
class GameObject;
class PreferencesStore;
}  // namespace eng

class LevelRecords : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<LevelRecords>& t);

  /// Whether level `level` (0 to 14) has been completed, by the stored keys.
  static bool completed(const eng::PreferencesStore& prefs, int level);

  std::vector<eng::Ref<eng::GameObject>> tiles;  ///< the tiles' buttons, by level index
  eng::Color litColor{1.f, 0.78f, 0.2f, 1.f};
  eng::Color dimColor{0.3f, 0.33f, 0.42f, 0.9f};

 protected:
  void start() override;
};
