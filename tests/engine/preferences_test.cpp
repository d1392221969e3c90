/*
 * Checks a SQLite-backed store of int and float preferences, both through its own calls and by
 * reading or altering its file with raw SQLite and raw bytes. A typical test prepares a file,
 * opens the store under a log capture, sets values, commits or closes, then opens again and
 * compares values, error lines and moved-aside copies. Tests built on the shared fixture work in a
 * temporary folder of their own. Stores are closed before their file is edited as bytes, since
 * commits go to a write-ahead log first and reach the main file later. Two groups fork or run a
 * child process, to see what survives blocked writes and a sudden kill.
 */
#include "platform/preferences.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "support/blocked_writes.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using eng::PreferencesStore;

namespace {

// A folder reads as a fixed marker, so the damage test can compare a moved folder with the
// original by the same string equality as a file. A path that cannot be opened reads as an empty
// string.
std::string readBytes(const fs::path& p) {
  if (fs::is_directory(p)) return "<folder>";
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& p, const std::string& bytes) {
  // The stream is a temporary, so the bytes are flushed and the file closed before the function
  // returns and a store opens it.
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs one or more statements separated by semicolons, creating the file if it is absent. A failed
// ASSERT leaves this helper but not the calling test, which goes on with its own checks.
void execSql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
  // The message is null after a success, and sqlite3_free accepts null.
  sqlite3_free(err);
  sqlite3_close(db);
}

// Each row as stored: its type, SQLite's storage class and the value (a REAL in the shortest
// text that reads back the same double, so -0.0 shows as -0).
std::map<std::string, std::string> rowsAsStored(const fs::path& file) {
  std::map<std::string, std::string> rows;
  sqlite3* db = nullptr;
  // Opened read-only so that looking at the rows can neither create a file nor change one.
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT key, type, value FROM preferences", -1, &stmt, nullptr),
            SQLITE_OK);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    // The text pointer belongs to the statement and is valid just until the next step, so the
    // bytes are copied into a string here.
    const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    // The storage class has to be asked for before the value is fetched, because fetching may
    // convert the column and leave its type undefined.
    const int storage = sqlite3_column_type(stmt, 2);
    // A float row holding 21.9f widened to double becomes "float real 21.899999618530273"; an int
    // row with 2500 becomes "int integer 2500". Text, blobs and NULL all end as " other".
    rows[key] =
        type + (storage == SQLITE_FLOAT ? fmt::format(" real {}", sqlite3_column_double(stmt, 2))
                : storage == SQLITE_INTEGER
                    ? fmt::format(" integer {}", sqlite3_column_int64(stmt, 2))
                    : " other");
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

// Reads the layout number kept in SQLite's user_version, which is 0 in a database where nobody set
// it. The result is -1 when no row comes back, so a failed read cannot pass for layout 0.
int layoutOf(const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr);
  const int layout = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return layout;
}

// Filters by level, so ordinary notices such as the one about saving again do not count against
// the tests that expect no error or exactly one.
std::vector<std::string> errorLines(const eng::LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& e : log.entries())
    if (e.level == eng::LogLevel::Error) out.push_back(e.text);
  return out;
}

// preferences.db.damaged-YYYYmmdd-HHMMSS, with an optional -N when that name was taken.
bool isDamagedCopyName(std::string_view name) {
  // After the prefix, "11112233-445566-2" passes as eight digits, a dash, six digits and the rest
  // "-2". Digits are not checked as a real date or time.
  const std::string_view prefix = "preferences.db.damaged-";
  if (name.substr(0, prefix.size()) != prefix) return false;
  name.remove_prefix(prefix.size());
  // Refusing an empty string makes a name ending in a bare "-" fail, since its suffix would have
  // no digits.
  auto digits = [](std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // The length test comes first because name[8] and substr(9, 6) need those characters to exist.
  if (name.size() < 15 || !digits(name.substr(0, 8)) || name[8] != '-' ||
      !digits(name.substr(9, 6)))
    return false;
  name.remove_prefix(15);
  return name.empty() || (name[0] == '-' && digits(name.substr(1)));
}

// Turns the log echo off while a test runs, as many tests provoke errors on purpose, and on again
// afterwards. Log checks go through LogCapture instead.
class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override { eng::setLogEcho(false); }
  void TearDown() override { eng::setLogEcho(true); }
  fs::path dbFile() const { return dir_ / "preferences.db"; }
  // Directory order is unspecified, so callers count the copies or sort their contents rather than
  // rely on which comes first.
  std::vector<fs::path> damagedCopies() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir_))
      if (isDamagedCopyName(e.path().filename().string())) out.push_back(e.path());
    return out;
  }

  test::TempDir dir_{"prefs-test"};
};

// --- Values survive a reopen with their type, and reads of the other type or absent keys give 0
// ---

struct Written {
  const char* key;
  // An unset optional means the setter of that type is not called for this key.
  std::optional<int> asInt;
  std::optional<float> asFloat;  ///< written after asInt when both are set: the last type wins
  // Expected from getInt whatever the key's type: a key last written as a float must give 0 here,
  // as an int key must give 0.0f from getFloat.
  int expectInt;
  float expectFloat;
};

TEST_F(PreferencesTest, ValuesRoundTripAcrossReopen) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Beyond the numeric limits, the table holds keys that would break SQL built by pasting text
  // together: an empty one, one with a quote and a statement in it, and one with double quotes and
  // a non-ASCII letter.
  const std::vector<Written> cases = {
      {"TotalScore", 2500, {}, 2500, 0.0f},
      {"Negative", -17, {}, -17, 0.0f},
      {"IntMin", INT_MIN, {}, INT_MIN, 0.0f},
      {"IntMax", INT_MAX, {}, INT_MAX, 0.0f},
      {"Music", {}, 1.0f, 0, 1.0f},
      {"TrainSpeed", {}, 21.9f, 0, 21.9f},
      {"NegativeZero", {}, -0.0f, 0, -0.0f},
      {"NotANumber", {}, nan, 0, nan},
      {"IntThenFloat", 5, 0.5f, 0, 0.5f},
      {"ZeroInt", 0, {}, 0, 0.0f},
      {"", 3, {}, 3, 0.0f},
      {"x'); DROP TABLE preferences; --", 42, {}, 42, 0.0f},
      {"Schlüssel \"quoted\"", {}, -3.25f, 0, -3.25f},
  };
  // Runs twice, on the store that still holds the values in memory and on one that had to load
  // them from the file, so both must answer alike.
  auto check = [&](const PreferencesStore& store, const char* when) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(when) + " key \"" + c.key + "\"");
      EXPECT_EQ(store.getInt(c.key), c.expectInt);
      // Compared as bits because NaN is unequal to itself and -0.0f equals 0.0f; plain float
      // equality would fail the first and miss a lost sign in the second.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(store.getFloat(c.key)),
                std::bit_cast<std::uint32_t>(c.expectFloat));
      EXPECT_TRUE(store.has(c.key));
    }
    EXPECT_FALSE(store.has("NeverWritten"));
    EXPECT_EQ(store.getInt("NeverWritten"), 0);
    // Zero bits mean +0.0f exactly; -0.0f would give 0x80000000.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(store.getFloat("NeverWritten")), 0u);
  };

  eng::LogCapture log;
  {
    auto store = PreferencesStore::open(dir_);
    ASSERT_TRUE(store->persistent());
    EXPECT_EQ(store->file(), dbFile());
    for (const auto& c : cases) {
      // Int first, then float: "IntThenFloat" gets 5 and then 0.5f, so it must end as a float of
      // 0.5 whose getInt is 0.
      if (c.asInt) store->setInt(c.key, *c.asInt);
      if (c.asFloat) store->setFloat(c.key, *c.asFloat);
    }
    check(*store, "before commit");
    EXPECT_TRUE(store->hasPendingChanges());
    store->commit();
    EXPECT_FALSE(store->hasPendingChanges());
  }
  auto reopened = PreferencesStore::open(dir_);
  check(*reopened, "after reopen");
  EXPECT_TRUE(errorLines(log).empty());
}

// --- Floats are SQLite REALs, as the sqlite3 tool shows them; a file of the first layout, which
// kept their bit patterns in an INTEGER column, is read once and rewritten ---

TEST_F(PreferencesTest, FloatsAreStoredAsRealsAndIntsAsIntegers) {
  {
    // No commit follows; the end of this scope closes the store, which writes the pending values
    // before the file is examined.
    auto store = PreferencesStore::open(dir_);
    store->setFloat("Music", 1.0f);
    store->setFloat("TrainSpeed", 21.9f);
    store->setFloat("NegativeZero", -0.0f);
    store->setFloat("NotANumber", std::numeric_limits<float>::quiet_NaN());
    store->setInt("TotalScore", 2500);
  }
  EXPECT_EQ(layoutOf(dbFile()), 1);
  // 21.9f has no exact binary form, so its stored double shows the float's true value. NaN is
  // expected as an integer holding its bit pattern, because SQLite turns a NaN bound as a REAL
  // into NULL.
  const std::map<std::string, std::string> expected = {
      {"Music", "float real 1"},
      {"TrainSpeed", "float real 21.899999618530273"},
      {"NegativeZero", "float real -0"},
      {"NotANumber", fmt::format("float integer {}", std::bit_cast<std::uint32_t>(
                                                         std::numeric_limits<float>::quiet_NaN()))},
      {"TotalScore", "int integer 2500"},
  };
  EXPECT_EQ(rowsAsStored(dbFile()), expected);
}

TEST_F(PreferencesTest, AFileOfTheFirstLayoutIsReadOnceAndRewritten) {
  const std::uint32_t nan = std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN());
  // Builds the old file by hand: floats are their bit patterns, so 1065353216 (0x3f800000) is 1.0f
  // and 2147483648 (0x80000000) is -0.0f, while ints are plain numbers. user_version is left
  // unset, which is what marks this layout as 0.
  execSql(dbFile(),
          fmt::format("CREATE TABLE preferences(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, "
                      "value INTEGER NOT NULL) WITHOUT ROWID;"
                      "INSERT INTO preferences VALUES('Music', 'float', 1065353216), "
                      "('TrainSpeed', 'float', {}), ('NegativeZero', 'float', 2147483648), "
                      "('NotANumber', 'float', {}), ('TotalScore', 'int', 2500), "
                      "('Minus', 'int', -17), ('Zero', 'float', 0)",
                      std::bit_cast<std::uint32_t>(21.9f), nan)
              .c_str());
  ASSERT_EQ(layoutOf(dbFile()), 0);
  // Used on the open that converts the file and again on a later open of the converted one, so a
  // value bent by the rewrite shows up in the second run.
  auto check = [&](const PreferencesStore& store) {
    EXPECT_EQ(store.getFloat("Music"), 1.0f);
    EXPECT_EQ(store.getFloat("TrainSpeed"), 21.9f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(store.getFloat("NegativeZero")), 0x80000000u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(store.getFloat("NotANumber")), nan);
    EXPECT_EQ(store.getInt("TotalScore"), 2500);
    EXPECT_EQ(store.getInt("Minus"), -17);
    EXPECT_TRUE(store.has("Zero"));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(store.getFloat("Zero")), 0u);
  };
  eng::LogCapture log;
  {
    auto store = PreferencesStore::open(dir_);
    ASSERT_TRUE(store->persistent());
    check(*store);
    EXPECT_FALSE(store->hasPendingChanges()) << "the rewrite is the open's own business";
  }
  // Read after the store is closed. The layout moving from 0 to 1 shows that the rewrite reached
  // the file without a set or a commit from the caller.
  EXPECT_EQ(layoutOf(dbFile()), 1);
  const auto rows = rowsAsStored(dbFile());
  EXPECT_EQ(rows.at("Music"), "float real 1");
  EXPECT_EQ(rows.at("NegativeZero"), "float real -0");
  EXPECT_EQ(rows.at("Minus"), "int integer -17");
  EXPECT_EQ(rows.at("Zero"), "float real 0");
  // Read again in the new layout: the same values, nothing rewritten twice.
  check(*PreferencesStore::open(dir_));
  EXPECT_EQ(rowsAsStored(dbFile()), rows);
  EXPECT_TRUE(errorLines(log).empty());
  // An old layout must be converted in place and not be taken for damage.
  EXPECT_TRUE(damagedCopies().empty());
}

TEST_F(PreferencesTest, ClosingWritesWhatIsStillPending) {
  // The returned owner is a temporary, so the store is destroyed at the semicolon. That
  // destruction has to write the 7, as commit is not called.
  PreferencesStore::open(dir_)->setInt("CurrentLevel", 7);
  EXPECT_EQ(PreferencesStore::open(dir_)->getInt("CurrentLevel"), 7);
}

// --- Rewriting what is already stored costs no storage access ---

struct StorageState {
  // The counter notices statements that leave no mark on disk, such as reads; the three file
  // values notice writes that bypass the counter.
  std::uint64_t statements;
  // In write-ahead mode a commit lands in the -wal file first, and the main file changes only at a
  // checkpoint, so both are watched.
  fs::file_time_type walTime;
  std::uintmax_t walSize;
  fs::file_time_type dbTime;
};

TEST_F(PreferencesTest, UnchangedValuesCauseNoStorageAccess) {
  auto store = PreferencesStore::open(dir_);
  ASSERT_TRUE(store->persistent());
  // Needs the store open and a commit made: last_write_time and file_size throw if the -wal file
  // is absent, and SQLite normally removes it when the last connection closes.
  auto state = [&] {
    fs::path wal = dbFile().string() + "-wal";
    return StorageState{store->statementsRun(), fs::last_write_time(wal), fs::file_size(wal),
                        fs::last_write_time(dbFile())};
  };
  store->setInt("TotalScore", 100);
  store->setFloat("Music", 1.0f);
  store->setFloat("Sound", -0.0f);
  store->commit();
  // The baseline is taken once, after the first commit, and the quiet frames are all held against
  // it, so a cost in one also shows in those after it.
  const StorageState after = state();
  ASSERT_GT(after.statements, 0u) << "the counter must see the commit that did write";

  struct Frame {
    const char* name;
    std::function<void()> writes;
  };
  // In the last frame the score goes 100, 250, 100. It must end with nothing pending, so the
  // pending state has to come from comparing with the saved value and not from a setter having
  // run.
  const std::vector<Frame> quietFrames = {
      {"nothing set", [] {}},
      {"same values again",
       [&] {
         store->setInt("TotalScore", 100);
         store->setFloat("Music", 1.0f);
         store->setFloat("Sound", -0.0f);
       }},
      {"changed and changed back in one frame",
       [&] {
         store->setInt("TotalScore", 250);
         store->setInt("TotalScore", 100);
         store->setFloat("Music", 0.0f);
         store->setFloat("Music", 1.0f);
       }},
  };
  for (const auto& f : quietFrames) {
    SCOPED_TRACE(f.name);
    f.writes();
    // Asked before commit, since afterwards a false could also mean that the value had just been
    // written.
    EXPECT_FALSE(store->hasPendingChanges());
    store->commit();
    StorageState now = state();
    EXPECT_EQ(now.statements, after.statements);
    EXPECT_EQ(now.walSize, after.walSize);
    EXPECT_EQ(now.walTime, after.walTime);
    EXPECT_EQ(now.dbTime, after.dbTime);
  }

  // The same measurement sees a real change: +0.0 and -0.0 differ bit for bit.
  store->setFloat("Sound", 0.0f);
  EXPECT_TRUE(store->hasPendingChanges());
  store->commit();
  StorageState changed = state();
  EXPECT_GT(changed.statements, after.statements);
  // Either sign is enough: SQLite may reuse the log from its start, which changes its time but not
  // its size.
  EXPECT_TRUE(changed.walSize != after.walSize || changed.walTime != after.walTime);
}

// --- A damaged file is moved aside untouched and the store starts empty and working ---

struct DamageCase {
  const char* name;
  // Must leave the damaged thing at the given path with no connection open on it, as the test
  // reads its bytes straight afterwards.
  std::function<void(const fs::path& file)> make;
};

// A store file holding TotalScore = 99, closed, with one header byte then changed.
void storeWithHeaderByte(const fs::path& file, std::size_t offset, char value) {
  // The temporary store closes at the semicolon. As the last connection it folds the write-ahead
  // log into the main file, so the bytes read next hold the saved score as well.
  PreferencesStore::open(file.parent_path())->setInt("TotalScore", 99);
  std::string bytes = readBytes(file);
  // The SQLite header takes the first 100 bytes, so a longer file makes the header offsets used by
  // the callers valid indexes.
  ASSERT_GT(bytes.size(), 100u);
  bytes[offset] = value;
  writeBytes(file, bytes);
}

TEST_F(PreferencesTest, DamagedFileIsMovedAsideAndStoreStartsEmpty) {
  // The cases go from files SQLite itself rejects to sound databases that the store could not have
  // written. Several hold a TotalScore of 99, so a salvaged value would be told apart from an
  // empty start.
  const std::vector<DamageCase> cases = {
      {"garbage bytes",
       [](const fs::path& f) {
         writeBytes(f, std::string(3000, '\x5a') + "this is not a database");
       }},
      {"empty-looking header then garbage",
       [](const fs::path& f) { writeBytes(f, std::string("SQLite format 3\0", 16) + "junk"); }},
      {"database of something else",
       [](const fs::path& f) {
         // A healthy database that lacks the preferences table. Its user_version is 0, like that
         // of a new file or one of the first layout, so the number alone cannot tell them apart.
         execSql(f,
                 "CREATE TABLE scores(name TEXT, TotalScore INTEGER);"
                 "INSERT INTO scores VALUES('TotalScore', 99);");
       }},
      {"preferences table with other columns",
       [](const fs::path& f) {
         execSql(f,
                 "CREATE TABLE preferences(key TEXT PRIMARY KEY, value REAL);"
                 "INSERT INTO preferences VALUES('TotalScore', 99);");
       }},
      {"row with an unknown type",
       [](const fs::path& f) {
         // SQLite accepts this insert, because a column declared INTEGER keeps text that does not
         // look like a number as text.
         execSql(f,
                 "CREATE TABLE preferences(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL,"
                 " value INTEGER NOT NULL) WITHOUT ROWID;"
                 "INSERT INTO preferences VALUES('TotalScore', 'text', 'ninety-nine');");
       }},
      {"a folder where the file belongs", [](const fs::path& f) { fs::create_directory(f); }},
      {"a layout newer than the game's",
       [](const fs::path& f) {
         PreferencesStore::open(f.parent_path())->setInt("TotalScore", 99);
         execSql(f, "PRAGMA user_version = 2");
       }},
      {"a float row holding more than a float",
       [](const fs::path& f) {
         PreferencesStore::open(f.parent_path())->setFloat("Music", 1.0f);
         // The double 0.1 does not survive a trip through float, which gives about 0.1000000015,
         // so this value cannot have come from setFloat.
         execSql(f, "UPDATE preferences SET value = 0.1 WHERE key = 'Music'");
       }},
      {"a float row holding an integer that is no NaN",
       [](const fs::path& f) {
         PreferencesStore::open(f.parent_path())->setFloat("Music", 1.0f);
         // 1065353216 is the bit pattern of 1.0f and was right in the first layout; in layout 1 an
         // integer in a float row is valid just for a NaN.
         execSql(f, "UPDATE preferences SET value = 1065353216 WHERE key = 'Music'");
       }},
      // SQLite opens these without a word and then fails every write or read.
      {"header write version 3", [](const fs::path& f) { storeWithHeaderByte(f, 18, 3); }},
      {"header read version 3", [](const fs::path& f) { storeWithHeaderByte(f, 19, 3); }},
      {"header schema format 5", [](const fs::path& f) { storeWithHeaderByte(f, 47, 5); }},
      // Found by fuzz_preferences: SQLite's quick check passes it, the full check does not.
      {"keys out of order in the table's b-tree",
       [](const fs::path& f) {
         fs::copy_file(
             fs::path(CL_SOURCE_DIR) / "fuzz/regressions/preferences/keys-out-of-order.db", f);
       }},
      {"corrupt pages",
       [](const fs::path& f) {
         {
           // The inner scope closes the store before the bytes are read, so the 300 rows are in
           // the main file and spread it over several pages.
           auto store = PreferencesStore::open(f.parent_path());
           for (int i = 0; i < 300; ++i)
             store->setInt("SomeRatherLongKeyName" + std::to_string(i), i);
         }
         std::string bytes = readBytes(f);
         ASSERT_GT(bytes.size(), 3 * 4096u);
         // Overwrites bytes 4096 to 12287 and leaves the start alone, so the file still opens as a
         // database and the damage lies further in. The size check above keeps the range inside
         // the string.
         std::fill(bytes.begin() + 4096, bytes.begin() + 3 * 4096, '\xa5');
         writeBytes(f, bytes);
       }},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture and so one folder; without this, copies from the previous case
    // would spoil the count of one.
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    c.make(dbFile());
    const std::string original = readBytes(dbFile());

    {
      eng::LogCapture log;
      auto store = PreferencesStore::open(dir_);
      ASSERT_NE(store, nullptr);
      EXPECT_TRUE(store->persistent());
      auto errors = errorLines(log);
      ASSERT_EQ(errors.size(), 1u);
      // rfind with position 0 can match at the start alone, so this is a "starts with" test.
      EXPECT_EQ(errors[0].rfind("PREFS: ", 0), 0u) << errors[0];
      EXPECT_EQ(errors[0].find('\n'), std::string::npos) << "one line: " << errors[0];
      EXPECT_NE(errors[0].find(dbFile().string()), std::string::npos) << errors[0];
      EXPECT_NE(errors[0].find("moved it to"), std::string::npos) << errors[0];

      auto copies = damagedCopies();
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_NE(errors[0].find(copies[0].string()), std::string::npos) << errors[0];
      EXPECT_EQ(readBytes(copies[0]), original) << "the moved copy must be the file as found";

      // The damaged files held 99 here, or numbered keys in the corrupt pages case; 0 shows that
      // nothing of them leaked into the new store.
      EXPECT_EQ(store->getInt("TotalScore"), 0);
      EXPECT_EQ(store->getInt("SomeRatherLongKeyName5"), 0);
      store->setInt("TotalScore", 7);
      store->commit();
      EXPECT_FALSE(store->hasPendingChanges());
    }
    // A fresh capture, so the line about the damage is not counted again. The second open must
    // find the replacement file sound, read the 7 and add no further copy.
    eng::LogCapture log;
    EXPECT_EQ(PreferencesStore::open(dir_)->getInt("TotalScore"), 7);
    EXPECT_TRUE(errorLines(log).empty());
    EXPECT_EQ(damagedCopies().size(), 1u);
  }
}

// A crash while the file was first being created leaves it empty; SQLite reads that as a new
// database, and so does the store.
TEST_F(PreferencesTest, EmptyFileIsUsedAsNew) {
  // Zero bytes is the one unusual content that must not be moved aside, in contrast to the damage
  // cases above.
  writeBytes(dbFile(), "");
  eng::LogCapture log;
  {
    auto store = PreferencesStore::open(dir_);
    store->setInt("Day", 2);
  }
  EXPECT_EQ(PreferencesStore::open(dir_)->getInt("Day"), 2);
  EXPECT_TRUE(errorLines(log).empty());
  EXPECT_TRUE(damagedCopies().empty());
}

// Copy names carry the time to the second, so two in a row usually want the same name and the
// later one needs the -N suffix. If the clock ticks in between, the names differ anyway and the
// checks still hold.
TEST_F(PreferencesTest, SecondDamageInTheSameSecondKeepsBothCopies) {
  writeBytes(dbFile(), "first garbage");
  // Opening is what moves the file; the reset closes the new store at once so that the next
  // garbage can replace its file.
  PreferencesStore::open(dir_).reset();
  writeBytes(dbFile(), "second garbage");
  PreferencesStore::open(dir_).reset();
  auto copies = damagedCopies();
  ASSERT_EQ(copies.size(), 2u);
  std::vector<std::string> contents{readBytes(copies[0]), readBytes(copies[1])};
  // Sorted because the folder listing may return the two copies in either order.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first garbage", "second garbage"}));
}

// --- Failing writes stay pending, are logged once, and go through when the file is free again ---

TEST_F(PreferencesTest, FailedCommitKeepsValuesAndRetries) {
  auto store = PreferencesStore::open(dir_);
  store->setInt("TotalScore", 1);
  store->commit();

  // Another copy of the game holding the write lock is the realistic way for a frame's write to
  // fail.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(dbFile().c_str(), &other), SQLITE_OK);
  // IMMEDIATE takes the write lock at once, whereas a plain BEGIN would take none until its first
  // write and the commits below would succeed.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  eng::LogCapture log;
  store->setInt("TotalScore", 2);
  store->setFloat("Music", 1.0f);
  for (int frame = 0; frame < 3; ++frame) store->commit();
  EXPECT_TRUE(store->hasPendingChanges());
  // The new value is readable although it is not on disk; a failed commit must not fall back to
  // the stored 1.
  EXPECT_EQ(store->getInt("TotalScore"), 2);
  auto errors = errorLines(log);
  ASSERT_EQ(errors.size(), 1u) << "one line for a run of failures, not one per frame";
  // The two are TotalScore and Music, counted as changed keys however many times the commit is
  // tried.
  EXPECT_EQ(errors[0].rfind("PREFS: could not save 2 changed values", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("database is locked"), std::string::npos) << errors[0];

  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // Nothing is set again after the lock is released, so this commit has to write the values kept
  // from the failed ones.
  store->commit();
  EXPECT_FALSE(store->hasPendingChanges());
  EXPECT_TRUE(log.contains("PREFS: saving to"));
  store.reset();

  auto reopened = PreferencesStore::open(dir_);
  EXPECT_EQ(reopened->getInt("TotalScore"), 2);
  EXPECT_EQ(reopened->getFloat("Music"), 1.0f);
}

TEST_F(PreferencesTest, UnusableFolderRunsInMemory) {
  // A folder cannot be created below a regular file, whichever user runs the test, so this does
  // not depend on permissions.
  writeBytes(dir_ / "plainfile", "x");
  const fs::path dataDir = dir_ / "plainfile" / "curbline";
  eng::LogCapture log;
  auto store = PreferencesStore::open(dataDir);
  ASSERT_NE(store, nullptr);
  EXPECT_FALSE(store->persistent());
  EXPECT_EQ(store->file(), dataDir / "preferences.db");
  auto errors = errorLines(log);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("PREFS: cannot create the data folder", 0), 0u) << errors[0];

  store->setInt("Day", 3);
  store->setFloat("Sound", 1.0f);
  store->commit();
  // Here commit leaves nothing pending although no file exists, unlike a store whose folder is
  // merely blocked, where changes stay pending until they can be written.
  EXPECT_FALSE(store->hasPendingChanges());
  EXPECT_EQ(store->getInt("Day"), 3);
  EXPECT_EQ(store->getFloat("Sound"), 1.0f);
  EXPECT_EQ(errorLines(log).size(), 1u);
}

// --- A data folder that takes no writes at start: the saved values are played with, changes wait
// in memory, one line says so, and they are written once the folder takes writes again ---

using test::Blocked;

struct UnwritableCase {
  // Becomes part of the test's name, so it has to keep to letters and digits.
  const char* name;
  Blocked blocked;
  std::function<void(const fs::path& file)> make;  ///< the file the child finds; null: none
  int savedScore;                                  ///< what the child reads at start
  bool movedAsideLater;                            ///< damaged: moved once the folder is writable
  const char* cause;                               ///< what the line names as the cause
  // Name of the data folder inside the temporary one; a case overrides it to try characters that
  // are special in a URI.
  const char* folder = "data";
};
// GoogleTest finds this by argument type and prints the name; without it a failure would show the
// struct's raw bytes.
void PrintTo(const UnwritableCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr const char* kFullDisk = "cannot read: disk I/O error (File too large)";
constexpr const char* kNoPermission =
    "the folder takes no writes from this user (Permission denied)";

// Returns with the store closed and its values written. The 1234 must match savedScore in the
// table, and Music is there to show that a key the child does not change is kept.
void savedProgress(const fs::path& file) {
  auto store = PreferencesStore::open(file.parent_path());
  store->setInt("TotalScore", 1234);
  store->setFloat("Music", 1.0f);
}

// The child's side: open, play while writes fail, unblock, play on. Returns "name=value" lines.
std::string playWhileBlocked(const fs::path& data, const std::function<void()>& unblock) {
  // Results go back as text, because an expectation failing in a child process would not be
  // counted in the parent. Values must stay on one line for the parent to split them.
  std::string report;
  auto note = [&](const std::string& name, const auto& value) {
    report += name + "=" + fmt::format("{}", value) + "\n";
  };
  eng::LogCapture log;
  auto store = PreferencesStore::open(data);
  note("persistent", store->persistent());
  note("score", store->getInt("TotalScore"));
  auto errors = errorLines(log);
  note("errors", errors.size());
  note("error", errors.empty() ? "" : errors[0]);
  // Lists whatever lies beside the database, which would include journal or -wal files left by the
  // failed attempt to open it for writing.
  std::string leftovers;
  for (const auto& e : fs::directory_iterator(data))
    if (e.path().filename() != "preferences.db") leftovers += e.path().filename().string() + " ";
  note("leftovers", leftovers);

  store->setInt("TotalScore", 1300);
  // The <= makes one commit more than kReopenEvery, so that a reopen attempt falls inside the
  // blocked time and is seen to fail without a second error line.
  for (int i = 0; i <= PreferencesStore::kReopenEvery; ++i) store->commit();
  note("pendingWhileBlocked", store->hasPendingChanges());
  note("errorsWhileBlocked", errorLines(log).size());

  unblock();
  // Exactly kReopenEvery commits must be enough for the store to notice that the folder takes
  // writes and to save the waiting 1300.
  for (int i = 0; i < PreferencesStore::kReopenEvery; ++i) store->commit();
  note("pendingAfter", store->hasPendingChanges());
  note("persistentAfter", store->persistent());
  note("savedAgain", log.contains("can be written again"));
  return report;
}

class UnwritableAtStart : public PreferencesTest,
                          public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableAtStart, PlaysWithTheSavedValuesAndSavesOnceItCan) {
  const UnwritableCase& c = GetParam();
  const fs::path data = dir_ / c.folder;
  fs::create_directories(data);
  // The file is made before the block is in place; a null make leaves the folder empty.
  if (c.make) c.make(data / "preferences.db");
  test::BlockedRun run = test::runBlocked(
      c.blocked, data, [&](const auto& unblock) { return playWhileBlocked(data, unblock); });
  // Some machines or users cannot set up a given block, and the case is then skipped with the
  // reason instead of failing.
  if (!run.ran) GTEST_SKIP() << run.skipReason;
  ASSERT_EQ(run.exitCode, 0);

  // Turns the report into a map: "score=1234" gives "score" and "1234". Splitting at the first '='
  // keeps later ones inside the value, which matters for the error text.
  std::map<std::string, std::string> seen;
  const std::string& text = run.output;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = text.substr(at, end - at);
    auto eq = line.find('=');
    seen[line.substr(0, eq)] = line.substr(eq + 1);
  }
  EXPECT_EQ(seen["persistent"], "false");
  EXPECT_EQ(seen["score"], std::to_string(c.savedScore));
  EXPECT_EQ(seen["errors"], "1");
  EXPECT_EQ(seen["error"].rfind("PREFS: cannot write", 0), 0u) << seen["error"];
  // The brackets are part of the match, so the cause must stand alone between them with no other
  // words added.
  EXPECT_NE(seen["error"].find(std::string("(") + c.cause + ")"), std::string::npos)
      << "the real cause: " << seen["error"];
  EXPECT_NE(seen["error"].find("Progress cannot be saved for now"), std::string::npos);
  EXPECT_EQ(seen["leftovers"], "") << "a failed start leaves no journal files";
  EXPECT_EQ(seen["pendingWhileBlocked"], "true");
  EXPECT_EQ(seen["errorsWhileBlocked"], "1") << "said once";
  EXPECT_EQ(seen["pendingAfter"], "false");
  EXPECT_EQ(seen["persistentAfter"], "true");
  EXPECT_EQ(seen["savedAgain"], "true");

  eng::LogCapture log;
  // This is the parent process, so the 1300 set in the child can have come from the file alone.
  auto store = PreferencesStore::open(data);
  EXPECT_TRUE(errorLines(log).empty());
  EXPECT_EQ(store->getInt("TotalScore"), 1300);
  // A savedScore of 0 marks the case without a file, where Music was not stored and reads as 0.
  EXPECT_EQ(store->getFloat("Music"), c.savedScore ? 1.0f : 0.0f) << "kept though never changed";
  // Counted in the data folder itself, since damagedCopies() looks one level higher, in the
  // fixture's folder.
  std::size_t copies = 0;
  for (const auto& e : fs::directory_iterator(data))
    copies += isDamagedCopyName(e.path().filename().string());
  EXPECT_EQ(copies, c.movedAsideLater ? 1u : 0u);
}

// The trailing lambda names each instance after its case, so a failure reads as the condition that
// was tried.
INSTANTIATE_TEST_SUITE_P(
    Table, UnwritableAtStart,
    ::testing::Values(
        UnwritableCase{"FullDisk", Blocked::FullDisk, savedProgress, 1234, false, kFullDisk},
        UnwritableCase{"ReadOnlyFolder", Blocked::ReadOnlyFolder, savedProgress, 1234, false,
                       kNoPermission},
        UnwritableCase{"ReadOnlyFolderWithoutAFile", Blocked::ReadOnlyFolder, nullptr, 0, false,
                       kNoPermission},
        // The read goes through a file: URI, where these characters mean something.
        UnwritableCase{"ReadOnlyFolderWithUriCharactersInItsName", Blocked::ReadOnlyFolder,
                       savedProgress, 1234, false, kNoPermission, "a%20b#c?d"},
        // A volume mounted read-only, as a container's may be: not the file's own mode.
        UnwritableCase{"ReadOnlyFileSystem", Blocked::ReadOnlyFileSystem, savedProgress, 1234,
                       false, "the file system is mounted read-only"},
        // Readable, so played with; damage once the folder can take the moved copy.
        UnwritableCase{"ReadOnlyFolderWithAWriteVersion3Header", Blocked::ReadOnlyFolder,
                       [](const fs::path& f) {
                         savedProgress(f);
                         std::string bytes = readBytes(f);
                         // Byte 18 is the header's write version. SQLite can still read a file
                         // whose write version is too high but will not write it, which is why
                         // 1234 is expected at start and a moved copy later.
                         bytes[18] = 3;
                         writeBytes(f, bytes);
                       },
                       1234, true, kNoPermission}),
    [](const auto& p) { return std::string(p.param.name); });

// --- A process killed right after commit() returned keeps that commit, all keys of it or none ---

struct KillCase {
  const char* name;
  int keys;  ///< keys changed together in each frame
};
void PrintTo(const KillCase& c, std::ostream* os) {
  *os << c.name;
}

class PreferencesKillTest : public PreferencesTest,
                            public ::testing::WithParamInterface<KillCase> {};

// A forked writer commits rising numbers and reports each through a pipe after commit() returned.
// The parent kills it at some point and checks that the file holds at least the last number
// reported.
TEST_P(PreferencesKillTest, KilledWriterKeepsEveryReturnedCommit) {
  const int keys = GetParam().keys;
  auto keyName = [](int k) { return "Counter" + std::to_string(k); };

  // The rounds share one folder, so later ones open a file that an earlier kill left behind and
  // count on from it.
  for (int reportsBeforeKill : {40, 250, 900}) {
    SCOPED_TRACE("kill after " + std::to_string(reportsBeforeKill) + " reports");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      auto store = PreferencesStore::open(dir_);
      // _exit skips destructors and exit handlers, so the child does not clean up objects copied
      // from the parent, such as the temporary folder. The codes 2, 3 and 4 tell the failures
      // apart in the status printed below.
      if (!store->persistent()) _exit(2);
      // Goes on from the stored number: 1 in the first round, and after a round that stored 57 it
      // starts at 58.
      for (int i = store->getInt(keyName(0)) + 1;; ++i) {
        for (int k = 0; k < keys; ++k) store->setInt(keyName(k), i);
        store->commit();
        if (store->hasPendingChanges()) _exit(3);
        // Reporting comes after the commit, so a number in the pipe is proof that its commit had
        // returned. Writes this small are atomic on a pipe, so the parent does not see half a
        // number.
        if (write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(4);
      }
    }
    // The parent must drop its own write end; otherwise the draining loop after the kill would
    // wait for ever instead of reaching end of file.
    close(fds[1]);
    int last = 0, got = 0, value = 0;
    // Returns false at end of file, once the writer is gone and the pipe is empty, and leaves the
    // last number as it was.
    auto readReport = [&] {
      if (read(fds[0], &value, sizeof value) != static_cast<ssize_t>(sizeof value)) return false;
      last = value;
      ++got;
      return true;
    };
    while (got < reportsBeforeKill && readReport()) {
    }
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Death by any other way means the writer met one of its own failures, and then the comparison
    // below would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "writer stopped by itself, status " << status;
    // Reports written between our last read and the kill still sit in the pipe.
    while (readReport()) {
    }
    close(fds[0]);
    ASSERT_GE(got, reportsBeforeKill);

    eng::LogCapture log;
    // Opening has to recover from whatever the killed process left beside the file, and do so
    // without an error line.
    auto store = PreferencesStore::open(dir_);
    EXPECT_TRUE(errorLines(log).empty());
    const int stored = store->getInt(keyName(0));
    // The writer may have committed one frame more than it managed to report, never fewer.
    EXPECT_GE(stored, last);
    // With 40 as the last report, 41 may be stored if the kill fell between commit and write. 42
    // is impossible, as the writer reports 41 before it goes on.
    EXPECT_LE(stored, last + 1);
    // A frame gives the same number to all its keys, so a key that differs from the first would
    // reveal a half-written commit.
    for (int k = 1; k < keys; ++k) EXPECT_EQ(store->getInt(keyName(k)), stored) << keyName(k);
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, PreferencesKillTest,
                         ::testing::Values(KillCase{"OneKey", 1}, KillCase{"EightKeys", 8}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- Where the data folder lives ---

struct DataDirCase {
  const char* xdg;  ///< nullptr: unset
  const char* home;
  const char* expected;
};

TEST(PreferencesDataDir, FollowsXdgThenHome) {
  // Only an absolute XDG path is followed; unset, empty and relative ones all fall back to the
  // folder under HOME.
  const std::vector<DataDirCase> cases = {
      {"/data/xdg", "/home/u", "/data/xdg/curbline"},
      {nullptr, "/home/u", "/home/u/.local/share/curbline"},
      {"", "/home/u", "/home/u/.local/share/curbline"},
      {"relative/dir", "/home/u", "/home/u/.local/share/curbline"},
  };
  // Copies the value, because the pointer from getenv may become invalid once setenv changes the
  // variable.
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  // Unset and empty are kept apart: a variable that did not exist is removed again rather than
  // left as an empty string.
  auto restore = [](const char* name, const std::optional<std::string>& v) {
    v ? setenv(name, v->c_str(), 1) : unsetenv(name);
  };
  const auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
    setenv("HOME", c.home, 1);
    // EXPECT rather than ASSERT, so a mismatch does not leave the test before the environment is
    // restored for those that follow.
    EXPECT_EQ(PreferencesStore::defaultDataDir(), fs::path(c.expected));
  }
  restore("XDG_DATA_HOME", xdg);
  restore("HOME", home);
}

}  // namespace
