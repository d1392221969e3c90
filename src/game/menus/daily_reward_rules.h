/// The daily reward's arithmetic, apart from the menu that shows it: the seven-day table, the day
/// counter, the clock line and the ready test. Pure functions of their arguments.
#pragma once

#include <string>

#include "platform/device.h"

namespace game::daily {

inline constexpr int kTableDays = 7;
inline constexpr const char* kReadyText = "Your Daily Reward is Ready..!!";
/// What the clock line says before the countdown while the reward waits, so the bare clock is not
/// left to guess at: "Next reward in 07:05:09".
inline constexpr const char* kWaitingLabel = "Next reward in ";

/// Coins of reward day `day` (1-based): 100, 200, 300, 500, 800, 1000, 2000 for days 1 to 7; from
/// day 8 the table starts over (8 pays as 1), so a claim never pays nothing. 0 for day < 1.
int coinsForDay(int day);
/// The container highlighted for `day`: 0 to 6, following the table; -1 for day < 1.
int containerForDay(int day);
/// The stored day counter after one more claim. A counter below 0 or at the int maximum (a store
/// edited by hand) starts over at 1.
int nextDay(int day);

/// The waiting clock line for `timeRemaining` seconds: hours, minutes and seconds, each the
/// single-precision quotient's remainder by 60 truncated toward zero, as "07:05:09"; a negative
/// part reads "-05".
std::string countdownText(float timeRemaining);
/// Seconds since local midnight.
float secondsSinceMidnight(const eng::LocalDateTime& now);

/// yyyymmdd of `now`'s date.
int dateKey(const eng::LocalDateTime& now);
/// Whether a reward is ready: with a stored full date (`lastDate`, yyyymmdd, non-zero), exactly
/// when today is another date; without one (claims from before the date was stored), when today's
/// day of the month differs from `lastDay`.
bool rewardReady(int lastDay, int lastDate, const eng::LocalDateTime& now);

}  // namespace game::daily
