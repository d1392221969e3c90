// MainMenu's daily reward: the clock line, the reward panel, the claim and the last-claim keeper.

#include "game/menus/daily_reward_rules.h"
#include "game/menus/main_menu.h"
#include "game/shared/coins.h"
#include "game/shared/pref_keys.h"
#include "platform/color.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/preferences.h"

namespace {

constexpr eng::Color kHighlight{229.f / 255.f, 115.f / 255.f, 182.f / 255.f, 1.f};
constexpr float kNotReadySeconds = 0.7f;
constexpr float kKeeperWriteSeconds = 3.f;
constexpr float kKeeperEnableSeconds = 2.f;

}  // namespace

void MainMenu::rewardClock() {
  const eng::LocalDateTime now = engine().device().now();
  DT_H = now.hour;
  DT_M = now.minute;
  DT_S = now.second;
  currentTime = game::daily::secondsSinceMidnight(now);
  auto& prefs = engine().prefs();
  if (game::daily::rewardReady(prefs.getInt(game::keys::kLastLogIn),
                               prefs.getInt(game::keys::kLastLogInDate), now)) {
    if (auto* t = rewardTimerText.get()) t->setText(game::daily::kReadyText);
    isRewardActive = true;
    return;
  }
  isRewardActive = false;
  timeRemaining = rewardTimer - currentTime;
  if (auto* t = rewardTimerText.get())
    t->setText(game::daily::kWaitingLabel + game::daily::countdownText(timeRemaining));
}

// The reward is taken when the panel opens. Its date is stored at once, not only by the keeper 3 s
// later: otherwise the next frames would find the reward still ready, a second press would open
// it again, and leaving the game within those 3 s would keep today's reward for another claim.
void MainMenu::GetDailyReward() {
  PlaySound();
  if (!isRewardActive) {
    if (eng::GameObject* n = rewardNotReady.get()) {
      n->setActive(true);
      startRoutine(hideNotReady());
    }
    return;
  }
  if (eng::GameObject* p = rewardPanel.get()) p->setActive(true);
  auto& prefs = engine().prefs();
  prefs.setInt(game::keys::kDay, game::daily::nextDay(prefs.getInt(game::keys::kDay)));
  refreshRewardContainers();
  lastClaim_ = engine().device().now();
  claimedThisVisit_ = true;
  claimOpen_ = true;
  recordClaim();
  startRoutine(lastClaimKeeper());
  isRewardActive = false;
  eng::Log::info("Daily rewards function called");
}

eng::Routine MainMenu::hideNotReady() {
  co_await eng::WaitSeconds{kNotReadySeconds};
  if (eng::GameObject* n = rewardNotReady.get()) n->setActive(false);
}

void MainMenu::refreshRewardContainers() {
  day = engine().prefs().getInt(game::keys::kDay);
  const int highlighted = game::daily::containerForDay(day);
  for (std::size_t i = 0; i < rewardBtns.size(); ++i)
    if (eng::Image* image = rewardBtns[i].get())
      image->setColor(static_cast<int>(i) == highlighted ? kHighlight : eng::Color::white());
}

// One payment per opened reward: a second press of the claim button finds nothing to pay.
void MainMenu::ClaimButton() {
  if (!claimOpen_) return;
  claimOpen_ = false;
  day = engine().prefs().getInt(game::keys::kDay);
  dailyRewardCoins = game::daily::coinsForDay(day);
  eng::Log::info("Daily Reward Coins: " + std::to_string(dailyRewardCoins));
  game::addCoins(engine().prefs(), dailyRewardCoins);
}

void MainMenu::RewardOkayBtn() {
  PlaySound();
  if (eng::GameObject* p = rewardPanel.get()) p->setActive(false);
  isRewardActive = false;
  claimOpen_ = false;
  startRoutine(lastClaimKeeper());
}

void MainMenu::recordClaim() {
  if (!claimedThisVisit_) return;
  auto& prefs = engine().prefs();
  prefs.setInt(game::keys::kLastLogIn, lastClaim_.day);
  prefs.setInt(game::keys::kLastLogInDate, game::daily::dateKey(lastClaim_));
}

// The keeper stores the date of the claim it keeps, not the date it wakes up on: a menu left open
// across midnight must not mark the new day's reward as taken before anyone took it.
eng::Routine MainMenu::lastClaimKeeper() {
  co_await eng::WaitSeconds{kKeeperWriteSeconds};
  recordClaim();
  if (isRewardActive) co_return;
  startRoutine(lastClaimKeeper());
  co_await eng::WaitSeconds{kKeeperEnableSeconds};
  if (eng::Button* b = dailyRewardBtn.get()) b->setEnabled(true);
}
