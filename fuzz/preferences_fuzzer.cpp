// The preferences file: any bytes as preferences.db. Opening never fails: the store either uses
// the file or moves it aside and starts empty. Either way a value written and committed must be
// there for the next start, and the file left behind must pass SQLite's integrity check.

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/preferences.h"
#include "support/harness_support.h"

namespace fs = std::filesystem;

namespace {

const fs::path& dataDir() {
  static const fs::path dir = fuzz::makeWorkDir("prefs") / "data";
  return dir;
}

bool integrityOk(const fs::path& file) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
  sqlite3_stmt* stmt = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
       sqlite3_step(stmt) == SQLITE_ROW &&
       std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) == "ok";
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::silenceLog();
  const fs::path& dir = dataDir();
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  {
    std::ofstream out(dir / "preferences.db", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  bool saved = false;
  {
    auto store = eng::PreferencesStore::open(dir);
    store->getInt("TotalScore");
    store->getFloat("Music");
    store->setInt("TotalScore", 1234);
    store->setFloat("Music", 1.0f);
    store->commit();
    saved = store->persistent() && !store->hasPendingChanges();
  }
  if (saved) {
    auto store = eng::PreferencesStore::open(dir);
    if (store->getInt("TotalScore") != 1234 || store->getFloat("Music") != 1.0f) std::abort();
  }
  if (saved && !integrityOk(dir / "preferences.db")) std::abort();
  return 0;
}
