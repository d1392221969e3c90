/*
 * Writes 1.0 for each of the two keys that is absent, so a repeated call changes nothing.
 */
#include "game/shared/first_start.h"

#include "game/shared/pref_keys.h"
#include "platform/preferences.h"

namespace game {

void applyFirstStartDefaults(eng::PreferencesStore& prefs) {
  for (std::string_view key : {keys::kMusic, keys::kSound})
    if (!prefs.has(key)) prefs.setFloat(key, 1.f);
}

}  // namespace game
