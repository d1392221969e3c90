/*
 * Brings the two places where a run's progress shows up, a report line on stdout and the rows of
 * the SQLite file, into the same Progress value, so a test can compare them with == and print them
 * in a failure. afterCompletion moves such a value one completed level forward, which lets a test
 * predict the next state or count the completions between two states.
 */
#include "durability/progress.h"

#include <sqlite3.h>

#include <algorithm>
#include <sstream>

namespace test {

std::ostream& operator<<(std::ostream& os, const Progress& p) {
  return os << "level " << p.level << ", " << p.coins << " coins, " << p.unlocked << " unlocked";
}

Progress afterCompletion(const Progress& p) {
  // The level controller's rule: 500 coins for level 0 and 200 more for each later one; every
  // level but the last opens the next.
  Progress next = p;
  next.coins += 500 + 200 * p.level;
  // From a fresh start two completions give 500, then 1200 coins at level 2. At level 14 the coins
  // still grow, by 3300, while level and unlocked stay.
  if (p.level < 14) {
    next.level = p.level + 1;
    next.unlocked = std::max(p.unlocked, next.level);
  }
  return next;
}

std::optional<Progress> parseReport(const std::string& line, long& frame) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  frame = 0;
  if (word == "frame") {
    in >> frame;
  } else if (word != "start") {
    return std::nullopt;
  }
  Progress p;
  // A pending line fails here on its first number, but `frame` is already set, so a caller's frame
  // count still advances.
  if (!(in >> p.level >> p.coins >> p.unlocked)) return std::nullopt;
  return p;
}

Progress readPreferencesFile(const std::filesystem::path& file, std::string& integrity) {
  Progress p;
  integrity = "cannot open";
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE a missing file is an error and not a new empty database.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return p;
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW)
    integrity = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  const char* sql =
      "SELECT key, value FROM preferences WHERE type = 'int' AND "
      "(key IN ('CurrentLevel', 'TotalScore') OR key LIKE 'UnlockedLevel%')";
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      const int value = sqlite3_column_int(stmt, 1);
      if (key == "CurrentLevel")
        p.level = value;
      else if (key == "TotalScore")
        p.coins = value;
      else if (value == 1 && key != "UnlockedLevel0")
        ++p.unlocked;
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return p;
}

std::string scriptedGame() {
  return std::string(CL_BINARY_DIR) + "/tests/scripted_game";
}

}  // namespace test
