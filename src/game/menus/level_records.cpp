/*
 * Places a record badge on each level tile at start and fills it from the stored medals and best
 * times. The position in `tiles` is the level number used for the preference keys, so an empty
 * entry is skipped without shifting the levels after it.
 */
#include "game/menus/level_records.h"

#include <string>

#include "game/shared/pref_keys.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace {

constexpr int kLastLevel = 14;
constexpr int kMedals = 3;  // bits 1, 2, 4: time, precision, clean

}  // namespace

void LevelRecords::reflect(eng::TypeBuilder<LevelRecords>& t) {
  t.field("tiles", &LevelRecords::tiles)
      .field("litColor", &LevelRecords::litColor)
      .field("dimColor", &LevelRecords::dimColor);
}

// The last level has no successor whose unlock could prove it, so level 14 counts only through its
// best time.
bool LevelRecords::completed(const eng::PreferencesStore& prefs, int level) {
  if (prefs.getFloat(game::keys::bestTime(level)) > 0.f) return true;
  return level < kLastLevel && prefs.getInt(game::keys::unlockedLevel(level + 1)) == 1;
}

void LevelRecords::start() {
  const eng::PreferencesStore& prefs = engine().prefs();
  for (std::size_t level = 0; level < tiles.size(); ++level) {
    eng::GameObject* tile = tiles[level].get();
    if (!tile) continue;
    eng::GameObject* badge =
        scene().instantiate(R"({"prefab": "ui/level_record"})", tile, "the level grid");
    if (!badge) continue;
    const int n = static_cast<int>(level);
    const int medals = prefs.getInt(game::keys::bestMedals(n));
    // Pip m shows bit m: stored medals of 5 light Medal0 and Medal2 and leave Medal1 dim.
    for (int m = 0; m < kMedals; ++m)
      if (eng::GameObject* pip = badge->findChild("Medal" + std::to_string(m)))
        if (auto* image = pip->getComponent<eng::Image>())
          image->setColor((medals & (1 << m)) ? litColor : dimColor);
    if (eng::GameObject* done = badge->findChild("Done")) done->setActive(completed(prefs, n));
  }
}
