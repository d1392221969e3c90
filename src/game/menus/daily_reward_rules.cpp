/*
 * Turns a day counter or a local clock reading into a container, coins, a countdown line or a
 * ready answer, keeping nothing between calls. coinsForDay goes through containerForDay, so the
 * highlighted box and the amount paid share one index.
 */
#include "game/menus/daily_reward_rules.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace game::daily {
namespace {

constexpr std::array<int, kTableDays> kCoins = {100, 200, 300, 500, 800, 1000, 2000};

// Pads the magnitude and adds the sign last.
std::string twoDigits(int v) {
  std::string digits = std::to_string(std::abs(v));
  if (digits.size() < 2) digits.insert(0, 1, '0');
  return v < 0 ? "-" + digits : digits;
}

}  // namespace

int containerForDay(int day) {
  // Day 9 gives 8 % 7 = 1, the 200-coin box.
  return day < 1 ? -1 : (day - 1) % kTableDays;
}

int coinsForDay(int day) {
  const int box = containerForDay(day);
  return box < 0 ? 0 : kCoins[box];
}

int nextDay(int day) {
  // INT_MAX is caught first because adding 1 would overflow.
  return day < 0 || day == INT_MAX ? 1 : day + 1;
}

std::string countdownText(float timeRemaining) {
  // 82739 s gives 22:58:59.
  const int hours = static_cast<int>(std::fmod(timeRemaining / 3600.f, 60.f));
  const int minutes = static_cast<int>(std::fmod(timeRemaining / 60.f, 60.f));
  const int seconds = static_cast<int>(std::fmod(timeRemaining, 60.f));
  return twoDigits(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(seconds);
}

float secondsSinceMidnight(const eng::LocalDateTime& now) {
  return static_cast<float>(now.hour * 3600 + now.minute * 60 + now.second);
}

int dateKey(const eng::LocalDateTime& now) {
  // The clock's year is never this far out, but a device fact set by hand must not overflow.
  return std::clamp(now.year, 0, 99999) * 10000 + now.month * 100 + now.day;
}

bool rewardReady(int lastDay, int lastDate, const eng::LocalDateTime& now) {
  // The day of the month alone cannot tell the 5th from next month's 5th.
  if (lastDate != 0) return lastDate != dateKey(now);
  return now.day != lastDay;
}

}  // namespace game::daily
