/*
 * Judges a finished run against a level's par, words the verdicts and merges the result into the
 * stored bests. One predicate per medal decides whether it is met, and earned() and line() both
 * ask those predicates, so the text under a medal agrees with the bit. precision() produces an
 * offset and angle in the units that Par and Run compare. Nothing is kept here between calls;
 * storeBest() changes only the preferences it is given.
 */
#include "game/gameplay/medals.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec2.hpp>

#include "game/shared/pref_keys.h"
#include "platform/preferences.h"

namespace medals {
namespace {

bool timeMet(const Par& par, const Run& run) {
  return run.seconds <= par.time;
}
bool precisionMet(const Par& par, const Run& run) {
  return run.offset <= par.offset && run.angle <= par.angle;
}
bool cleanMet(const Par& par, const Run& run) {
  // A level without coins passes the coin half, as 0 >= 0.
  return run.touches <= par.touches && run.coins >= run.coinsTotal;
}

std::string touchesText(int n) {
  return n == 0 ? "no touches" : n == 1 ? "1 touch" : fmt::format("{} touches", n);
}

}  // namespace

int earned(const Par& par, const Run& run) {
  return (timeMet(par, run) ? kTime : 0) | (precisionMet(par, run) ? kPrecision : 0) |
         (cleanMet(par, run) ? kClean : 0);
}

const char* name(Medal medal) {
  switch (medal) {
    case kTime:
      return "TIME";
    case kPrecision:
      return "PRECISION";
    case kClean:
      return "CLEAN";
  }
  return "?";
}

std::string line(Medal medal, const Par& par, const Run& run) {
  switch (medal) {
    case kTime:
      if (timeMet(par, run)) return drivingTime(run.seconds);
      return fmt::format("{:.1f} s over par", run.seconds - par.time);
    case kPrecision:
      if (precisionMet(par, run))
        return fmt::format("{:.2f} m, {:.1f}\u00b0", run.offset, run.angle);
      // The distance is named first, so a park that misses on both counts mentions only its
      // offset.
      if (run.offset > par.offset) return fmt::format("{:.2f} m off centre", run.offset);
      return fmt::format("{:.1f}\u00b0 askew", run.angle);
    case kClean: {
      if (cleanMet(par, run)) return touchesText(run.touches);
      std::string coins = fmt::format("coins {}/{}", run.coins, run.coinsTotal);
      if (run.touches <= par.touches) return coins;
      // Touches are over par here; coins join only if some are missing: 2 touches against a par of
      // 0 with 3 of 5 coins reads "2 touches, coins 3/5".
      return run.coins < run.coinsTotal ? touchesText(run.touches) + ", " + coins
                                        : touchesText(run.touches);
    }
  }
  return {};
}

std::string parLine(Medal medal, const Par& par) {
  switch (medal) {
    case kTime:
      return "par: " + drivingTime(par.time);
    case kPrecision:
      return fmt::format("par: {:.2f} m, {:g}\u00b0", par.offset, par.angle);
    case kClean:
      return fmt::format("par: {}, all coins", touchesText(par.touches));
  }
  return {};
}

void precision(glm::vec3 carCentre, glm::vec3 carForward, glm::vec3 bayCentre, glm::vec3 bayForward,
               float& offset, float& angle) {
  offset = glm::length(glm::vec2(carCentre.x - bayCentre.x, carCentre.z - bayCentre.z));
  const glm::vec2 car = glm::vec2(carForward.x, carForward.z);
  const glm::vec2 bay = glm::vec2(bayForward.x, bayForward.z);
  const float lengths = glm::length(car) * glm::length(bay);
  // The absolute value makes opposite headings equal: a cosine of -1 counts as 1, so 0 degrees. A
  // forward vector with no ground length counts as straight instead of dividing by zero.
  const float cosine = lengths > 0.f ? std::fabs(glm::dot(car, bay)) / lengths : 1.f;
  // Rounding can lift the cosine just above 1, where acos gives NaN.
  angle = glm::degrees(std::acos(std::clamp(cosine, 0.f, 1.f)));
}

std::string drivingTime(float seconds) {
  // Rounding to tenths comes before the split so that it carries: 59.96 s becomes 600 tenths and
  // reads "1:00.0", not "0:60.0".
  const int tenths = static_cast<int>(std::lround(std::max(0.f, seconds) * 10.f));
  return fmt::format("{}:{:02}.{}", tenths / 600, (tenths / 10) % 60, tenths % 10);
}

void storeBest(eng::PreferencesStore& prefs, int level, int medalSet, float seconds) {
  const std::string medalsKey = game::keys::bestMedals(level);
  // Medals from separate runs add up: a stored 1 joined with 6 gives 7.
  prefs.setInt(medalsKey, prefs.getInt(medalsKey) | medalSet);
  const std::string timeKey = game::keys::bestTime(level);
  // Zero or less stands for no time yet, so a first finish is stored however slow.
  const float best = prefs.getFloat(timeKey);
  if (best <= 0.f || seconds < best) prefs.setFloat(timeKey, seconds);
}

}  // namespace medals
