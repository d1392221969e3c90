/// The coin balance ("TotalScore") and the rule every coin writer follows: the balance never rises
/// above INT32_MAX and never falls below 0. Every payment and every purchase goes through these
/// functions, which read and write the preferences store in the one call, so nothing caches it.
#pragma once

namespace eng {
class PreferencesStore;
}

namespace game {

/// Pays `amount` coins (0 or more) and returns the new balance: a payment that would pass
/// INT32_MAX stops there. A stored balance below 0 (a store edited by hand) counts as 0.
int addCoins(eng::PreferencesStore& prefs, int amount);

/// Takes `price` coins (0 or more) when the balance covers it and returns true; otherwise the
/// balance stays as it is and the answer is false.
bool spendCoins(eng::PreferencesStore& prefs, int price);

}  // namespace game
