// The daily reward: its table, day counter, clock line and ready test, and the menu's claim flow
// with the last-claim keeper, on a device clock the test sets.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "game/menus/daily_reward_rules.h"
#include "game/menus/main_menu.h"
#include "game/shared/pref_keys.h"
#include "game/support/menu_fixture.h"
#include "platform/audio_source.h"
#include "platform/color.h"
#include "platform/device.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/ui.h"

namespace {

namespace keys = game::keys;
namespace daily = game::daily;
using eng::LocalDateTime;

TEST(DailyRewardRules, TheTablePaysByDayAndStartsOverAfterTheSeventh) {
  // The table repeats every seven days, and container is the zero-based place in it, (day - 1) %
  // 7: day 14 gives 6 and day 15 gives 0. Days of 0 or below pay nothing and have container -1.
  const struct {
    int day, coins, container;
  } cases[] = {{1, 100, 0},   {2, 200, 1},  {3, 300, 2},       {4, 500, 3},
               {5, 800, 4},   {6, 1000, 5}, {7, 2000, 6},      {8, 100, 0},
               {14, 2000, 6}, {15, 100, 0}, {INT_MAX, 100, 0},  // 2147483647 = 7 x 306783378 + 1
               {0, 0, -1},    {-3, 0, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(daily::coinsForDay(c.day), c.coins) << c.day;
    EXPECT_EQ(daily::containerForDay(c.day), c.container) << c.day;
  }
}

TEST(DailyRewardRules, TheCounterGrowsByOneAndAHandEditedOneStartsOver) {
  // A negative counter restarts at 1, and so does INT_MAX, where adding one would overflow.
  const std::pair<int, int> cases[] = {{0, 1}, {1, 2}, {7, 8}, {-5, 1}, {INT_MAX, 1}};
  for (auto [stored, next] : cases) EXPECT_EQ(daily::nextDay(stored), next) << stored;
}

TEST(DailyRewardRules, TheClockLineCountsDownInTwoDigitFields) {
  // Fractions are cut off, not rounded, so 59.9 still shows 59 seconds. A full day shows as 24
  // hours. For a negative time the sign comes on top of the two digits.
  const std::pair<float, const char*> cases[] = {
      {1.f, "00:00:01"},        {7 * 3600 + 5 * 60 + 9, "07:05:09"},
      {86400.f, "24:00:00"},    {86399.f, "23:59:59"},
      {59.9f, "00:00:59"},      {-5.f, "00:00:-05"},
      {3600.f * 61, "01:00:00"}};  // hours are taken modulo 60 like the other fields
  for (auto [remaining, text] : cases)
    EXPECT_EQ(daily::countdownText(remaining), text) << remaining;
}

TEST(DailyRewardRules, TheRewardIsReadyOnAnyOtherCalendarDay) {
  const LocalDateTime may5{2026, 5, 5, 10, 0, 0};
  const struct {
    const char* name;
    int lastDay, lastDate;
    LocalDateTime now;
    // A stored full date decides by itself: 20260405 and 20260505 share the 5th but differ, so the
    // reward is ready. With a date of 0 the day of the month is compared instead, so a stored 5 on
    // the 5th is not ready and a stored 4 is.
    bool ready;
  } cases[] = {
      {"first start", 0, 0, may5, true},
      {"claimed today", 5, 20260505, may5, false},
      {"claimed yesterday", 4, 20260504, may5, true},
      {"the 31st, then the 1st", 31, 20260531, {2026, 6, 1, 0, 0, 0}, true},
      {"the 5th of the next month", 5, 20260405, may5, true},
      {"a year later", 5, 20250505, may5, true},
      {"a claim from before the date was kept", 5, 0, may5, false},
      {"the same, on another day", 4, 0, may5, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(daily::rewardReady(c.lastDay, c.lastDate, c.now), c.ready) << c.name;
}

class DailyReward : public test::MenuTest {
 protected:
  void at(LocalDateTime t) { h().host().device().setNow(t); }
  bool call(const std::string& op) { return h().call("Menu", "MainMenu", op); }
  std::string clock() { return get<eng::Text>("UI/Clock")->text(); }
  int coins() { return h().prefs().getInt(keys::kTotalScore); }
  // Returns the zero-based place of the one container that is not white, or -1 if none is
  // coloured. Day1 gives 0, the same numbering containerForDay uses.
  int highlighted() {
    int found = -1;
    for (int d = 1; d <= 7; ++d)
      if (get<eng::Image>("Reward/Day" + std::to_string(d))->color() != eng::Color::white()) {
        EXPECT_EQ(found, -1) << "one container at most";
        found = d - 1;
      }
    return found;
  }
  /// Opens the reward and claims it, as the panel's claim button does (claim, then close).
  void claim() {
    ASSERT_TRUE(call("GetDailyReward"));
    ASSERT_TRUE(call("ClaimButton"));
    ASSERT_TRUE(call("RewardOkayBtn"));
  }
};

TEST_F(DailyReward, TheFirstStartOffersDayOneAndTheClaimPaysAHundred) {
  start();
  at({2026, 3, 9, 14, 0, 0});
  openMenu();
  EXPECT_EQ(clock(), daily::kReadyText);
  ASSERT_TRUE(call("GetDailyReward"));
  EXPECT_TRUE(active("Panels/rewardPanel"));
  EXPECT_EQ(h().prefs().getInt(keys::kDay), 1);
  EXPECT_EQ(highlighted(), 0);
  EXPECT_TRUE(h().log().contains("Daily rewards function called"));
  EXPECT_EQ(coins(), 0) << "opening pays nothing";
  ASSERT_TRUE(call("ClaimButton"));
  EXPECT_EQ(coins(), 100);
  EXPECT_TRUE(h().log().contains("Daily Reward Coins: 100"));
  // The score and the clock line are read after a frame, while the coins above are already stored
  // when ClaimButton returns.
  h().step();
  EXPECT_EQ(get<eng::Text>("UI/Score")->text(), "100");
  // From 14:00 to midnight is ten hours. The wait ends with the calendar day, not 24 hours after
  // the claim.
  EXPECT_EQ(clock(), "Next reward in 10:00:00") << "waiting for midnight";
  EXPECT_EQ(h().prefs().getInt(keys::kLastLogIn), 9);
  EXPECT_EQ(h().prefs().getInt(keys::kLastLogInDate), 20260309);
}

TEST_F(DailyReward, SuccessiveDaysWalkTheTableAndTheEighthStartsItAgain) {
  start();
  openMenu();
  const int expected[] = {100, 200, 300, 500, 800, 1000, 2000, 100, 200};
  int total = 0;
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i + 1);
    at({2026, 1, 1 + i, 9, 30, 0});
    h().step();
    ASSERT_EQ(clock(), daily::kReadyText);
    claim();
    // The eighth claim has i = 7 and highlights container 0 again. The nine claims add up to 4900
    // for the full week plus 100 and 200, which makes 5200.
    EXPECT_EQ(highlighted(), i % 7);
    total += expected[i];
    EXPECT_EQ(coins(), total);
    h().step();
    EXPECT_NE(clock(), daily::kReadyText);
  }
}

TEST_F(DailyReward, ClaimingTwiceFromOnePanelPaysOnceAndTheButtonAgainShowsTheNotice) {
  startMenu();
  ASSERT_TRUE(call("GetDailyReward"));
  ASSERT_TRUE(call("ClaimButton"));
  ASSERT_TRUE(call("ClaimButton"));
  EXPECT_EQ(coins(), 100);
  EXPECT_EQ(h().log().count("Daily Reward Coins: 100"), 1);

  // The reward button pressed again before the keeper's first write opens nothing new.
  h().step();
  ASSERT_TRUE(call("GetDailyReward"));
  EXPECT_EQ(h().prefs().getInt(keys::kDay), 1);
  EXPECT_TRUE(active("Panels/rewardNotReady"));
  // The notice must still show at 0.6 s and be gone by 0.8 s, so changing its duration means
  // moving both of these runs.
  run(0.6f);
  EXPECT_TRUE(active("Panels/rewardNotReady"));
  run(0.2f);
  EXPECT_FALSE(active("Panels/rewardNotReady"));
  ASSERT_TRUE(call("ClaimButton"));
  EXPECT_EQ(coins(), 100);
}

TEST_F(DailyReward, WhileWaitingTheButtonShowsTheNoticeAndChangesNothingStored) {
  start();
  at({2026, 7, 4, 23, 59, 59});
  h().prefs().setInt(keys::kLastLogIn, 4);
  h().prefs().setInt(keys::kLastLogInDate, 20260704);
  h().prefs().setInt(keys::kDay, 3);
  openMenu();
  EXPECT_EQ(clock(), "Next reward in 00:00:01");
  // Stopping the source first makes sure that the sound found playing below comes from this press
  // and not from an earlier one.
  get<eng::AudioSource>("Audio/Click")->stop();
  ASSERT_TRUE(call("GetDailyReward"));
  EXPECT_TRUE(get<eng::AudioSource>("Audio/Click")->isPlaying());
  EXPECT_FALSE(active("Panels/rewardPanel"));
  EXPECT_EQ(h().prefs().getInt(keys::kDay), 3);
  // One second later the date has changed, and a single frame is enough for the open menu to offer
  // the reward without a reload.
  at({2026, 7, 5, 0, 0, 0});
  h().step();
  EXPECT_EQ(clock(), daily::kReadyText);
}

TEST_F(DailyReward, OkPaysNothingAndTheKeeperEnablesTheButtonTwoSecondsAfterEachWrite) {
  startMenu();
  ASSERT_TRUE(call("GetDailyReward"));
  get<eng::Button>("UI/Daily")->setEnabled(false);  // as a scene that switches it off on press
  ASSERT_TRUE(call("RewardOkayBtn"));
  EXPECT_FALSE(active("Panels/rewardPanel"));
  EXPECT_EQ(coins(), 0);
  // The button is still off at 4.9 s and on by 5.1 s, so a change to the keeper's delays has to
  // keep their sum near five seconds or move these limits.
  run(4.9f);
  EXPECT_FALSE(get<eng::Button>("UI/Daily")->enabled());
  run(0.2f);
  EXPECT_TRUE(get<eng::Button>("UI/Daily")->enabled());
}

TEST_F(DailyReward, AMenuLeftOpenAcrossMidnightStillOffersTheNewDaysReward) {
  start();
  at({2026, 8, 10, 23, 59, 50});
  openMenu();
  claim();
  run(5.f);
  at({2026, 8, 11, 0, 0, 1});
  run(4.f);  // the keepers write again in this time
  EXPECT_EQ(clock(), daily::kReadyText);
  // The keepers have written again after midnight but must keep the day of the claim. Had they
  // stored 11, the new day would count as claimed and its reward would be lost.
  EXPECT_EQ(h().prefs().getInt(keys::kLastLogIn), 10);
  claim();
  // Day one pays 100 and day two 200.
  EXPECT_EQ(coins(), 300);
}

TEST_F(DailyReward, TheSameDayOfALaterMonthIsANewDay) {
  start();
  at({2026, 2, 5, 12, 0, 0});
  openMenu();
  claim();
  // The day of the month is 5 both times, so only the full date, 20260205 against 20260305, tells
  // the two apart.
  at({2026, 3, 5, 12, 0, 0});
  reloadMenu();
  EXPECT_EQ(clock(), daily::kReadyText);
}

TEST_F(DailyReward, TheClaimIsStoredAtOnceSoLeavingWithinTheKeepersDelayCannotClaimAgain) {
  start();
  at({2026, 4, 20, 8, 0, 0});
  openMenu();
  claim();
  reloadMenu();  // left and came back at once: no keeper has run
  EXPECT_NE(clock(), daily::kReadyText);
  // The calls are made even though the clock line shows a wait, to prove that neither opening nor
  // claiming gets round it: the balance stays at the first 100.
  ASSERT_TRUE(call("GetDailyReward"));
  ASSERT_TRUE(call("ClaimButton"));
  EXPECT_EQ(coins(), 100);
}

}  // namespace
