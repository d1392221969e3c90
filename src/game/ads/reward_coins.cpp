/*
 * Credits coins to the stored score, keeping the result between 0 and INT32_MAX.
 */
#include "game/ads/reward_coins.h"

#include <cstdint>
#include <limits>

#include "game/shared/pref_keys.h"
#include "platform/preferences.h"

namespace game {

void payRewardCoins(eng::PreferencesStore& prefs, int coins) {
  // Widened before adding: 2147483000 + 1000 makes 2147484000 here, and 2147483647 is stored.
  const std::int64_t total = std::int64_t(prefs.getInt(keys::kTotalScore)) + coins;
  const std::int64_t most = std::numeric_limits<std::int32_t>::max();
  prefs.setInt(keys::kTotalScore, static_cast<int>(total < 0 ? 0 : total > most ? most : total));
}

}  // namespace game
