/*
 * Changes the stored coin balance by one read and at most one write per call, keeping it within
 * the int range.
 */
#include "game/shared/coins.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <limits>

#include "game/shared/pref_keys.h"
#include "platform/preferences.h"

namespace game {

int addCoins(eng::PreferencesStore& prefs, int amount) {
  assert(amount >= 0 && "a payment is never negative: spend with spendCoins");
  // The sum is formed in 64 bits so that it cannot overflow before the cap: 2147483600 + 100 stops
  // at 2147483647.
  const std::int64_t balance = std::max(prefs.getInt(keys::kTotalScore), 0);
  const std::int64_t total =
      std::min<std::int64_t>(balance + std::max(amount, 0), std::numeric_limits<int>::max());
  prefs.setInt(keys::kTotalScore, static_cast<int>(total));
  return static_cast<int>(total);
}

bool spendCoins(eng::PreferencesStore& prefs, int price) {
  assert(price >= 0 && "a price is never negative: pay with addCoins");
  const int balance = prefs.getInt(keys::kTotalScore);
  // With asserts compiled out, a negative price is still refused, since subtracting it would raise
  // the balance.
  if (price < 0 || balance < price) return false;
  prefs.setInt(keys::kTotalScore, balance - price);
  return true;
}

}  // namespace game
