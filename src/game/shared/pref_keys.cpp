#include "game/shared/pref_keys.h"

#include <cassert>

namespace game::keys {

// Indices are non-negative by contract; std::to_string then gives the plain decimal text the
// stored keys were written with (no sign, no leading zeros, no separators).
std::string unlockedLevel(int level) {
  assert(level >= 0);
  return "UnlockedLevel" + std::to_string(level);
}

std::string carUnlocked(int vehicle) {
  assert(vehicle >= 0);
  return "CCar" + std::to_string(vehicle) + "Unlocked";
}

std::string unlockedTrain(int vehicle) {
  assert(vehicle >= 0);
  return "UnlockedTrain" + std::to_string(vehicle);
}

std::string bestMedals(int level) {
  assert(level >= 0);
  return "BestMedals" + std::to_string(level);
}

std::string bestTime(int level) {
  assert(level >= 0);
  return "BestTime" + std::to_string(level);
}

std::string ruleShown(std::string_view rule) {
  return "RuleShown:" + std::string(rule);
}

}  // namespace game::keys
