// The preference key families are plain concatenations; stored progress depends on their exact
// text.

#include <gtest/gtest.h>

#include "game/shared/pref_keys.h"

namespace {

// Each index is written without padding, so 3 gives "UnlockedLevel3" and 14 gives
// "UnlockedLevel14". If a string here changes, progress stored under the old key is no longer
// found.
TEST(PrefKeys, FamiliesAreBuiltFromThePlainDecimalIndex) {
  struct Case {
    std::string built, expected;
  };
  // The index is not always last: the car family puts it between "CCar" and "Unlocked". The
  // two-digit rows would expose padding or a cut to one digit.
  const Case cases[] = {{game::keys::unlockedLevel(0), "UnlockedLevel0"},
                        {game::keys::unlockedLevel(3), "UnlockedLevel3"},
                        {game::keys::unlockedLevel(10), "UnlockedLevel10"},
                        {game::keys::unlockedLevel(14), "UnlockedLevel14"},
                        {game::keys::carUnlocked(0), "CCar0Unlocked"},
                        {game::keys::carUnlocked(2), "CCar2Unlocked"},
                        {game::keys::unlockedTrain(5), "UnlockedTrain5"},
                        {game::keys::bestMedals(0), "BestMedals0"},
                        {game::keys::bestMedals(14), "BestMedals14"},
                        {game::keys::bestTime(7), "BestTime7"},
                        {game::keys::ruleShown("parked cars"), "RuleShown:parked cars"}};
  for (const Case& c : cases) EXPECT_EQ(c.built, c.expected);
}

}  // namespace
