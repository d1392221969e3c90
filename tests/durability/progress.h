/// What the scripted game reports and the preferences file holds, and the script's rule for the
/// next completion, shared by the durability tests.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace test {

struct Progress {
  int level = 0;
  int coins = 0;
  int unlocked = 0;  ///< levels 1..14 marked unlocked
  bool operator==(const Progress&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Progress& p);

/// The progress after the script completes the level of `p`: the next level, its reward paid.
Progress afterCompletion(const Progress& p);

/// A "start ..." or "frame <n> ..." line of scripted_game; nullopt for "pending" or another line.
/// `frame` receives the frame number (0 for the start line).
std::optional<Progress> parseReport(const std::string& line, long& frame);

/// The file read with SQLite directly, as another tool would; `integrity` gets PRAGMA
/// integrity_check's answer ("ok" when sound).
Progress readPreferencesFile(const std::filesystem::path& file, std::string& integrity);

/// The scripted game's binary.
std::string scriptedGame();

}  // namespace test
