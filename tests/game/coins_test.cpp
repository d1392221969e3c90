// The coin rule: payments stop at INT32_MAX, purchases need the balance, nothing goes below 0;
// and every writer of the balance keeps to it.

#include <gtest/gtest.h>

#include <climits>

#include "game/ads/ads_manager.h"
#include "game/gameplay/game_manager.h"
#include "game/shared/coins.h"
#include "game/shared/pref_keys.h"
#include "game/support/game_fixture.h"
#include "platform/preferences.h"
#include "support/harness.h"

namespace {

namespace keys = game::keys;

// Every row runs in a new harness, so no balance carries over between rows. Both the returned
// value and the stored one are checked, because a correct return with a wrong write would
// otherwise pass. In the fourth row 2147482647 + 3300 would be 2300 past INT_MAX, so the balance
// stops there. In the last row the stored -500 counts as 0 before the 200 is added.
TEST(Coins, PaymentsStopAtTheLargestBalance) {
  const struct {
    int stored, amount, expected;
  } cases[] = {{0, 1000, 1000},
               {250, 0, 250},
               {INT_MAX - 1000, 1000, INT_MAX},
               {2147482647, 3300, INT_MAX},
               {INT_MAX, INT_MAX, INT_MAX},
               {-500, 200, 200}};  // a store edited by hand
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    test::Harness h;
    h.prefs().setInt(keys::kTotalScore, c.stored);
    EXPECT_EQ(game::addCoins(h.prefs(), c.amount), c.expected);
    EXPECT_EQ(h.prefs().getInt(keys::kTotalScore), c.expected);
  }
}

// A refused purchase must leave the store exactly as it was, so 4999 against a price of 5000 stays
// 4999. A price of 0 succeeds on a balance of 0.
TEST(Coins, APurchaseNeedsTheWholePrice) {
  const struct {
    int stored, price;
    bool bought;
    int expected;
  } cases[] = {{5000, 5000, true, 0},
               {5000, 1200, true, 3800},
               {4999, 5000, false, 4999},
               {0, 0, true, 0},
               {INT_MAX, INT_MAX, true, 0},
               {-10, 0, false, -10}};  // nothing is taken from a balance that is not there
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    test::Harness h;
    h.prefs().setInt(keys::kTotalScore, c.stored);
    EXPECT_EQ(game::spendCoins(h.prefs(), c.price), c.bought);
    EXPECT_EQ(h.prefs().getInt(keys::kTotalScore), c.expected);
  }
}

class CoinWriters : public test::GameTest {};

// The balance starts 1000 below INT_MAX, so the cap is only reached if the reward is at least
// 1000.
TEST_F(CoinWriters, TheLastLevelsRewardNearTheTopStopsThere) {
  start();
  h().prefs().setInt(keys::kCurrentLevel, 14);
  h().prefs().setInt(keys::kTotalScore, 2147482647);
  loadGameplay();
  h().step();
  get<Managers::GameManager>("Level")->Complete();
  run(1.1f);
  EXPECT_EQ(h().prefs().getInt(keys::kTotalScore), INT_MAX);
  // The log count exposes a second payment, which the capped balance alone would hide.
  EXPECT_EQ(h().log().count("total score is: 2147483647"), 1);
}

// The start is 500 below INT_MAX, so a video reward of 500 or more has to end exactly on the cap.
TEST_F(CoinWriters, AFinishedRewardedVideoNearTheTopStopsThere) {
  startGameplay();
  h().prefs().setInt(keys::kTotalScore, 2147483147);
  video->ready = {"Rewarded_Android"};
  AdsManager::Instance()->ShowVideoAd_Rewarded();
  video->finishVideo(eng::VideoShowResult::Finished);
  EXPECT_EQ(h().prefs().getInt(keys::kTotalScore), INT_MAX);
}

}  // namespace
