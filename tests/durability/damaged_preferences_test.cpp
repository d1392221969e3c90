// A preferences file that is damaged, or written by a newer version, is moved aside with one line
// and the game starts on fresh preferences that it can save.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

void execSql(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A file the game itself wrote, holding some progress, in rollback-journal mode so the one file
// carries everything.
void writeGoodFile(const fs::path& file) {
  execSql(file,
          "CREATE TABLE preferences(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, "
          "value INTEGER NOT NULL) WITHOUT ROWID;"
          "INSERT INTO preferences VALUES('TotalScore', 'int', 4200), ('CurrentLevel', 'int', 6);");
}

void patchByte(const fs::path& file, std::size_t offset, char value) {
  std::string bytes = readBytes(file);
  ASSERT_GT(bytes.size(), offset);
  bytes[offset] = value;
  writeBytes(file, bytes);
}

struct DamageCase {
  const char* name;
  std::function<void(const fs::path&)> make;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

class DamagedPreferences : public ::testing::TestWithParam<DamageCase> {
 protected:
  void SetUp() override {
    eng::setLogEcho(false);
    fs::create_directories(root_ / "data");
  }
  void TearDown() override { eng::setLogEcho(true); }
  test::TempDir root_{"curbline-aside"};
};

TEST_P(DamagedPreferences, IsMovedAsideWithOneLineAndTheGameStartsAndSaves) {
  const fs::path file = root_ / "data" / "preferences.db";
  GetParam().make(file);
  ASSERT_FALSE(HasFatalFailure());
  const std::string original = readBytes(file);

  app::Options options;
  options.headless = true;
  options.dataDir = (root_ / "data").string();
  {
    eng::LogCapture log;
    app::GameApp game(options);
    std::vector<std::string> lines;
    for (const auto& e : log.entries())
      if (e.text.find("PREFS:") != std::string::npos) lines.push_back(e.text);
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("moved it to"), std::string::npos) << lines[0];

    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(root_ / "data"))
      if (entry.path().filename().string().starts_with("preferences.db.damaged-"))
        aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readBytes(aside[0]), original) << "the file moved aside must be kept as it was";

    eng::Engine& e = game.engine();
    EXPECT_TRUE(e.prefs().persistent());
    EXPECT_EQ(e.prefs().getInt("TotalScore"), 0);
    e.scenes().addSource("Start", R"({"objects": [{"name": "Thing"}]})");
    ASSERT_TRUE(e.scenes().loadImmediately("Start"));
    e.prefs().setInt("TotalScore", 77);
    for (int i = 0; i < 3; ++i) eng::host(e).frame(1.f / 60.f);
    EXPECT_FALSE(e.prefs().hasPendingChanges());
  }
  eng::LogCapture log;
  auto again = eng::PreferencesStore::open(root_ / "data");
  EXPECT_EQ(again->getInt("TotalScore"), 77);
  EXPECT_TRUE(log.entries().empty()) << log.lines().front();
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedPreferences,
    ::testing::Values(
        DamageCase{"Garbage", [](const fs::path& f) { writeBytes(f, std::string(3000, '\x5a')); }},
        DamageCase{"TruncatedMidPage",
                   [](const fs::path& f) {
                     writeGoodFile(f);
                     writeBytes(f, readBytes(f).substr(0, 4096 + 100));
                   }},
        // A later version of the game that keeps more per key.
        DamageCase{"NewerTableLayout",
                   [](const fs::path& f) {
                     execSql(f,
                             "CREATE TABLE preferences(key TEXT PRIMARY KEY NOT NULL, type TEXT "
                             "NOT NULL, value INTEGER NOT NULL, changed INTEGER) WITHOUT ROWID;"
                             "INSERT INTO preferences VALUES('TotalScore', 'int', 4200, 1)");
                   }}),
    [](const auto& p) { return std::string(p.param.name); });

// Headers of a newer SQLite file format. SQLite alone would take the first for an unusable disk
// and open the second read-only, so both would start without saving; the store counts them as
// damage when the folder is writable.
INSTANTIATE_TEST_SUITE_P(
    NewerFormats, DamagedPreferences,
    ::testing::Values(
        // Written by a newer SQLite: a schema format above 4 (header bytes 44 to 47).
        DamageCase{"NewerSchemaFormat",
                   [](const fs::path& f) {
                     writeGoodFile(f);
                     patchByte(f, 47, 5);
                   }},
        // A file format version this SQLite may read but not write (header byte 18).
        DamageCase{"NewerWriteVersion",
                   [](const fs::path& f) {
                     writeGoodFile(f);
                     patchByte(f, 18, 3);
                   }}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
