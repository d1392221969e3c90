/// Every preferences key the game stores, in one place: the literal keys and the three key
/// families built by concatenation. Values live in the engine's PreferencesStore; nothing here
/// caches them, so a reader always sees the latest write.
#pragma once

#include <string>
#include <string_view>

namespace game::keys {

inline constexpr std::string_view kTotalScore = "TotalScore";                  // int, coins
inline constexpr std::string_view kCurrentLevel = "CurrentLevel";              // int, 0..14
inline constexpr std::string_view kPlayerCarSelected = "PlayerCarSelected";    // int, 0..4
inline constexpr std::string_view kCarSelected = "CarSelected";                // int, 0..4
inline constexpr std::string_view kMusic = "Music";                            // float, 0 or 1
inline constexpr std::string_view kSound = "Sound";                            // float, 0 or 1
inline constexpr std::string_view kLastLogIn = "LastLogIn";                    // int, day of month
/// The full date of the last daily claim as yyyymmdd (int), beside "LastLogIn", which holds only
/// the day of the month and so cannot tell the 5th of one month from the 5th of the next.
inline constexpr std::string_view kLastLogInDate = "LastLogInDate";
inline constexpr std::string_view kDay = "Day";                                // int, reward day
inline constexpr std::string_view kModeLoadingAdShown = "ModeLoadingAdShown";  // int, 0 or 1
inline constexpr std::string_view kTrainChosen = "TrainChosen";                // int, 0..5
inline constexpr std::string_view kTrainSpeed = "TrainSpeed";                  // float

/// "UnlockedLevel" + N: 1 when level N is open.
std::string unlockedLevel(int level);
/// "CCar" + N + "Unlocked": non-zero when garage vehicle N is owned.
std::string carUnlocked(int vehicle);
/// "UnlockedTrain" + N: 1 when showcase vehicle N is open.
std::string unlockedTrain(int vehicle);
/// "BestMedals" + N (int): every medal ever earned on level N, as medal bits (1 time, 2 precision,
/// 4 clean); 0 before the first.
std::string bestMedals(int level);
/// "BestTime" + N (float): the quickest completion of level N in seconds; 0 before the first.
std::string bestTime(int level);
/// "RuleShown:" + the words of a rule ("RuleShown:parked cars"): 1 once a level's briefing has said
/// that this ends a level.
std::string ruleShown(std::string_view rule);

/// The player's choice of parking aids (int): 0 never chosen, so each level has its default;
/// 1 on, 2 off, for every level from then on.
inline constexpr std::string_view kParkingAids = "ParkingAids";

/// 1 once the first level's driving lesson has been finished or skipped.
inline constexpr std::string_view kLessonDone = "LessonDone";

}  // namespace game::keys
