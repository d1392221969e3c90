/// Coins paid for a watched video, added to "TotalScore" in one read-modify-write. The balance
/// never passes INT32_MAX, so a long run of rewards cannot wrap it to a negative number.
#pragma once

namespace eng {
class PreferencesStore;
}

namespace game {

void payRewardCoins(eng::PreferencesStore& prefs, int coins);

}  // namespace game
