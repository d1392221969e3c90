#include "platform/preferences.h"

#include <fmt/format.h>
#include <fmt/std.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>

#include "platform/log.h"

namespace fs = std::filesystem;

namespace eng {

// One row per key: type "int" with an INTEGER value, or "float" with a REAL one, which holds
// every float exactly, so the sqlite3 tool shows 1.0 where the game stored 1.0. The value column
// has no declared type: with one, SQLite would turn 1.0 into 1 or -0.0 into 0. NaN, which SQLite
// stores as NULL, is kept as its 32-bit pattern in an INTEGER. WITHOUT ROWID keeps the table and
// its key index in one b-tree, so there is one structure to damage.
//
// Layouts, in PRAGMA user_version: 0, the first, kept every float as its bit pattern in an INTEGER
// column ("Music" read 1065353216); a writable open rewrites it as layout 1 in one transaction.
static constexpr int kLayout = 1;
static constexpr const char* kCreateTable =
    "CREATE TABLE preferences(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, "
    "value NOT NULL) WITHOUT ROWID";

namespace {

enum class Outcome { Ok, Damaged, Unavailable };

struct OpenResult {
  Outcome outcome = Outcome::Ok;
  std::string reason;
  bool reported = false;  ///< the failure already has its log line
};

// Only content problems count as damage; a locked file, a full disk or a missing permission on the
// folder say nothing about the file, which is then left alone.
Outcome classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
      return Outcome::Damaged;
    default:
      return Outcome::Unavailable;
  }
}

// SQLite's own text says "disk I/O error" for a full disk and a read-only folder alike; the
// system's error tells them apart.
OpenResult failure(sqlite3* db, int rc, std::string_view what) {
  std::string reason = fmt::format("{}: {}", what, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  if (int sys = db ? sqlite3_system_errno(db) : 0; sys != 0)
    reason += fmt::format(" ({})", std::strerror(sys));
  return {classify(rc), std::move(reason)};
}

OpenResult damaged(std::string reason) {
  return {Outcome::Damaged, std::move(reason)};
}

// Runs a statement that returns no rows the caller needs.
int run(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

std::string localTimestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Renames the file and its journal companions together, so SQLite can still open the moved copy.
std::optional<fs::path> moveAside(const fs::path& file, std::string& error) {
  std::string base = file.string() + ".damaged-" + localTimestamp();
  fs::path aside = base;
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n)
    aside = fmt::format("{}-{}", base, n);
  fs::rename(file, aside, ec);
  if (ec) {
    error = ec.message();
    return std::nullopt;
  }
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    fs::path from = file.string() + suffix;
    if (fs::exists(fs::symlink_status(from, ec))) fs::rename(from, aside.string() + suffix, ec);
  }
  return aside;
}

// SQLite opens a file whose header it cannot honour without a word and fails later: a write
// version above 2 makes every commit "attempt to write a readonly database", a schema format
// above 4 gives "unsupported file format". Our own files never carry either.
std::optional<std::string> headerProblem(const fs::path& file) {
  unsigned char h[100];
  std::ifstream in(file, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return std::nullopt;
  if (std::memcmp(h, "SQLite format 3", 16) != 0) return std::nullopt;  // quick_check decides
  if (h[18] < 1 || h[18] > 2 || h[19] < 1 || h[19] > 2)
    return fmt::format("header: file format versions {} and {}, expected 1 or 2", h[18], h[19]);
  std::uint32_t schema = std::uint32_t(h[44]) << 24 | std::uint32_t(h[45]) << 16 |
                         std::uint32_t(h[46]) << 8 | std::uint32_t(h[47]);
  if (schema > 4) return fmt::format("header: schema format {}, expected 0 to 4", schema);
  return std::nullopt;
}

// The journal files a failed open may have created: on a full disk SQLite leaves a 3-byte -shm and
// an empty -wal beside the file. Nothing needs them, so they do not outlive the attempt; files
// that were there before it belong to someone else and stay.
class JournalFiles {
 public:
  explicit JournalFiles(const fs::path& file) : file_(file) {
    std::error_code ec;
    for (int i = 0; i < 2; ++i) existed_[i] = fs::exists(path(i), ec);
  }
  void removeNew() const {
    std::error_code ec;
    for (int i = 0; i < 2; ++i)
      if (!existed_[i]) fs::remove(path(i), ec);
  }

 private:
  fs::path path(int i) const { return file_.string() + (i == 0 ? "-wal" : "-shm"); }
  fs::path file_;
  bool existed_[2] = {false, false};
};

// A file: URI for SQLite; the characters that end or escape a path in a URI are percent-encoded.
std::string fileUri(const fs::path& file, const char* query) {
  std::string uri = "file:";
  for (char c : file.string()) {
    if (c == '%' || c == '?' || c == '#')
      uri += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    else
      uri += c;
  }
  return uri + query;
}

// Why the folder or the file takes no writes, as the system tells it; empty when both do. SQLite
// names none of these: it opens such a file read-only without a word, or reports "attempt to
// write a readonly database" for a folder where its journal cannot be made.
std::string writeCause(const fs::path& file) {
  std::error_code ec;
  const fs::path folder = file.parent_path();
  for (const fs::path& p : {folder, file}) {
    if (p == file && !fs::exists(file, ec)) continue;
    if (::access(p.c_str(), W_OK) == 0) continue;
    const int err = errno;
    if (err == EROFS) return "the file system is mounted read-only";
    if (err == EACCES || err == EPERM)
      return fmt::format("the {} takes no writes from this user ({})",
                         p == folder ? "folder" : "file", std::strerror(err));
  }
  return {};
}

bool folderWritable(const fs::path& dir) {
  return ::access(dir.c_str(), W_OK) == 0;
}

bool prepare(sqlite3* db, const char* sql, sqlite3_stmt** out) {
  return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
}

int countStatement(unsigned, void* counter, void*, void*) {
  ++*static_cast<std::uint64_t*>(counter);
  return 0;
}

float floatOf(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Binds a value as the current layout stores it, at parameter `at`.
void bindValue(sqlite3_stmt* s, int at, bool isFloat, std::uint32_t bits) {
  if (!isFloat)
    sqlite3_bind_int64(s, at, static_cast<std::int32_t>(bits));
  else if (std::isnan(floatOf(bits)))
    sqlite3_bind_int64(s, at, bits);
  else
    sqlite3_bind_double(s, at, floatOf(bits));
}

// A float row's value as `layout` wrote it; false when it holds no float of that layout.
bool readFloat(sqlite3_stmt* row, int column, int layout, std::uint32_t& bits) {
  const int kind = sqlite3_column_type(row, column);
  const std::int64_t v = sqlite3_column_int64(row, column);
  if (kind == SQLITE_INTEGER) {
    if (v < 0 || v > std::numeric_limits<std::uint32_t>::max()) return false;
    bits = static_cast<std::uint32_t>(v);
    return layout == 0 || std::isnan(floatOf(bits));
  }
  if (kind != SQLITE_FLOAT || layout == 0) return false;
  const double d = sqlite3_column_double(row, column);
  const float f = static_cast<float>(d);
  if (static_cast<double>(f) != d) return false;  // more than a float holds: not ours
  std::memcpy(&bits, &f, sizeof bits);
  return true;
}

struct Row {
  std::string key;
  bool isFloat;
  std::uint32_t bits;
};

// Rewrites a layout-0 table as the current layout in one transaction: a kill or a full disk
// leaves the old table whole, and the next writable open tries again.
int upgradeLayout(sqlite3* db, const std::vector<Row>& rows) {
  int rc =
      run(db, fmt::format("BEGIN IMMEDIATE; DROP TABLE preferences; {}", kCreateTable).c_str());
  sqlite3_stmt* insert = nullptr;
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v2(db, "INSERT INTO preferences(key, type, value) VALUES(?1, ?2, ?3)", -1,
                            &insert, nullptr);
  for (std::size_t i = 0; rc == SQLITE_OK && i < rows.size(); ++i) {
    const Row& r = rows[i];
    sqlite3_bind_text(insert, 1, r.key.data(), static_cast<int>(r.key.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, r.isFloat ? "float" : "int", -1, SQLITE_STATIC);
    bindValue(insert, 3, r.isFloat, r.bits);
    rc = sqlite3_step(insert) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  if (rc == SQLITE_OK)
    rc = run(db, fmt::format("PRAGMA user_version = {}; COMMIT", kLayout).c_str());
  if (rc != SQLITE_OK && !sqlite3_get_autocommit(db)) run(db, "ROLLBACK");
  return rc;
}

}  // namespace

using RowSink = std::function<void(std::string_view key, bool isFloat, std::uint32_t bits)>;

struct PreferencesStore::Db {
  sqlite3* db = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* rollback = nullptr;
  std::uint64_t statements = 0;

  /// Opens `file` for writing into `out`, or with `forWriting` false only reads it (`out` stays
  /// empty), handing every row to `addRow` either way.
  static OpenResult open(const fs::path& file, std::unique_ptr<Db>& out, const RowSink& addRow,
                         bool forWriting);
  /// One attempt at a writable connection, moving a damaged file aside first (then `forget` drops
  /// what was read from it). `startsWith` names what the store keeps in that case.
  static OpenResult connect(const fs::path& file, std::unique_ptr<Db>& out, const RowSink& addRow,
                            const std::function<void()>& forget, std::string_view startsWith);

  ~Db() {
    for (sqlite3_stmt* s : {begin, upsert, commit, rollback}) sqlite3_finalize(s);
    sqlite3_close(db);
  }
};

PreferencesStore::PreferencesStore(fs::path file) : file_(std::move(file)) {}

PreferencesStore::~PreferencesStore() {
  if (!hasPendingChanges()) return;
  // A line of this run may already have said why nothing is saved; the last attempt adds none.
  const bool told = failing_ || retrying_;
  closing_ = true;
  reopenCountdown_ = 1;  // a last attempt to reach the file, whenever the previous one was
  commit();
  if (hasPendingChanges() && !told)
    Log::error(fmt::format("PREFS: closing with {} values that could not be saved to {}",
                           pendingCount_, file_));
}

// Everything that could reveal damage is read-only, so a file found damaged is moved aside exactly
// as it was found.
OpenResult PreferencesStore::Db::open(const fs::path& file, std::unique_ptr<Db>& out,
                                      const RowSink& addRow, bool forWriting) {
  if (forWriting)
    if (auto problem = headerProblem(file)) return damaged(*problem);
  auto db = std::make_unique<Db>();
  int rc = SQLITE_OK;
  if (forWriting) {
    rc =
        sqlite3_open_v2(file.c_str(), &db->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  } else {
    // Reading a WAL file normally creates its -shm, which a read-only folder or a full disk does
    // not allow. With no -wal there is nothing beyond the main file, which an immutable open reads
    // without creating anything; with one, its commits count and SQLite needs the journal files.
    std::error_code ec;
    auto walSize = fs::file_size(file.string() + "-wal", ec);
    bool wal = !ec && walSize > 0;
    rc = sqlite3_open_v2(fileUri(file, wal ? "" : "?immutable=1").c_str(), &db->db,
                         SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  }
  if (rc != SQLITE_OK) {
    // A path that exists but cannot be opened as a file (a folder, say) is as unusable as garbage.
    std::error_code ec;
    OpenResult r = failure(db->db, rc, "cannot open");
    if ((rc & 0xff) == SQLITE_CANTOPEN && fs::exists(file, ec) && !fs::is_regular_file(file, ec))
      r.outcome = Outcome::Damaged;
    return r;
  }
  sqlite3_extended_result_codes(db->db, 1);
  if (forWriting && sqlite3_db_readonly(db->db, "main") == 1)
    return {Outcome::Unavailable, "SQLite opened it read-only"};
  // Another copy of the game may be mid-write; waiting here is fine at start-up, never per frame.
  sqlite3_busy_timeout(db->db, 2000);

  // The full check, not quick_check: keys out of order or duplicated in the table's b-tree pass the
  // quick one, and every later write into such a tree can lose a row. The table is small.
  sqlite3_stmt* check = nullptr;
  rc = sqlite3_prepare_v2(db->db, "PRAGMA integrity_check", -1, &check, nullptr);
  if (rc != SQLITE_OK) return failure(db->db, rc, "cannot read");
  rc = sqlite3_step(check);
  std::string verdict =
      rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0)) : "";
  sqlite3_finalize(check);
  if (rc != SQLITE_ROW) return failure(db->db, rc, "cannot read");
  if (verdict != "ok") {
    // The report spans lines; the log entry stays one line and short.
    std::replace(verdict.begin(), verdict.end(), '\n', ' ');
    if (verdict.size() > 200) verdict = verdict.substr(0, 200) + "...";
    return damaged("corrupt: " + verdict);
  }

  sqlite3_stmt* stmt = nullptr;
  rc = sqlite3_prepare_v2(db->db, "SELECT count(*) FROM sqlite_schema", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return failure(db->db, rc, "cannot read");
  rc = sqlite3_step(stmt);
  int objects = rc == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
  sqlite3_finalize(stmt);
  if (rc != SQLITE_ROW) return failure(db->db, rc, "cannot read");

  rc = sqlite3_prepare_v2(db->db, "PRAGMA user_version", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return failure(db->db, rc, "cannot read");
  rc = sqlite3_step(stmt);
  const int layout = rc == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
  sqlite3_finalize(stmt);
  if (rc != SQLITE_ROW) return failure(db->db, rc, "cannot read");
  if (layout < 0 || layout > kLayout)
    return damaged(fmt::format("layout {}, newer than this game's {}", layout, kLayout));

  std::vector<Row> rows;
  if (objects > 0) {
    rc = sqlite3_prepare_v2(db->db, "SELECT name, pk, type FROM pragma_table_info('preferences')",
                            -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return failure(db->db, rc, "cannot read");
    std::string columns, valueType;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      columns += name + (sqlite3_column_int(stmt, 1) ? "*," : ",");
      if (name == "value") valueType = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return failure(db->db, rc, "cannot read");
    if (columns.empty()) return damaged("it holds other data but no preferences table");
    if (columns != "key*,type,value,")
      return damaged("the preferences table has the columns " + columns);
    // A declared type would change the values written into it (1.0 into 1).
    if (layout > 0 && !valueType.empty())
      return damaged("its value column is declared " + valueType);

    rc = sqlite3_prepare_v2(db->db, "SELECT key, type, value FROM preferences", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return failure(db->db, rc, "cannot read");
    std::string bad;
    while (bad.empty() && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      const char* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      const char* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
      std::string_view keyText(key ? key : "", sqlite3_column_bytes(stmt, 0));
      bool integral = sqlite3_column_type(stmt, 2) == SQLITE_INTEGER;
      std::int64_t v = sqlite3_column_int64(stmt, 2);
      std::uint32_t bits = 0;
      if (type && std::strcmp(type, "int") == 0 && integral &&
          v >= std::numeric_limits<std::int32_t>::min() &&
          v <= std::numeric_limits<std::int32_t>::max()) {
        rows.push_back({std::string(keyText), false,
                        static_cast<std::uint32_t>(static_cast<std::int32_t>(v))});
      } else if (type && std::strcmp(type, "float") == 0 && readFloat(stmt, 2, layout, bits)) {
        rows.push_back({std::string(keyText), true, bits});
      } else {
        bad = fmt::format("the row for key \"{}\" holds no valid int or float", keyText);
      }
    }
    sqlite3_finalize(stmt);
    if (!bad.empty()) return damaged(bad);
    if (rc != SQLITE_DONE) return failure(db->db, rc, "cannot read");
  }
  for (const Row& r : rows) addRow(r.key, r.isFloat, r.bits);

  if (!forWriting) return {};

  // WAL with synchronous=NORMAL: a commit is in the OS once COMMIT returns, so killing the process
  // loses nothing, and no fsync stalls the frame. Only power loss can drop the last commits.
  if ((rc = run(db->db, "PRAGMA journal_mode=WAL")) != SQLITE_OK ||
      (rc = run(db->db, "PRAGMA synchronous=NORMAL")) != SQLITE_OK)
    return failure(db->db, rc, "cannot set up");
  if (objects == 0 &&
      (rc = run(db->db, fmt::format("BEGIN IMMEDIATE; {}; PRAGMA user_version = {}; COMMIT",
                                    kCreateTable, kLayout)
                            .c_str())) != SQLITE_OK) {
    if (!sqlite3_get_autocommit(db->db)) run(db->db, "ROLLBACK");
    return failure(db->db, rc, "cannot create the table");
  }
  if (objects > 0 && layout < kLayout && (rc = upgradeLayout(db->db, rows)) != SQLITE_OK)
    return failure(db->db, rc, "cannot rewrite its layout 0 as layout 1");

  if (!prepare(db->db, "BEGIN IMMEDIATE", &db->begin) ||
      !prepare(db->db,
               "INSERT INTO preferences(key, type, value) VALUES(?1, ?2, ?3) "
               "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
               &db->upsert) ||
      !prepare(db->db, "COMMIT", &db->commit) || !prepare(db->db, "ROLLBACK", &db->rollback))
    return failure(db->db, sqlite3_errcode(db->db), "cannot prepare");

  // Frames never wait for another process: a busy file fails this commit and the next one retries.
  sqlite3_busy_timeout(db->db, 0);
  sqlite3_trace_v2(db->db, SQLITE_TRACE_STMT, countStatement, &db->statements);
  out = std::move(db);
  return {};
}

std::unique_ptr<PreferencesStore> PreferencesStore::open(const fs::path& dataDir) {
  std::unique_ptr<PreferencesStore> store(new PreferencesStore(dataDir / "preferences.db"));
  const fs::path& file = store->file_;

  std::error_code ec;
  fs::create_directories(dataDir, ec);
  if (ec) {
    Log::error(fmt::format(
        "PREFS: cannot create the data folder {} ({}); progress of this run will not be saved. "
        "Make the folder writable or set XDG_DATA_HOME to a writable folder.",
        dataDir, ec.message()));
    return store;
  }

  auto addRow = [&](std::string_view key, bool isFloat, std::uint32_t bits) {
    Value v{isFloat ? Type::Float : Type::Int, bits};
    store->values_.insert_or_assign(std::string(key), Entry{v, true, v});
  };
  OpenResult r = Db::connect(
      file, store->db_, addRow, [&] { store->values_.clear(); }, "empty preferences");
  if (r.outcome == Outcome::Ok || r.reported) {
    if (!store->db_) store->values_.clear();
    return store;
  }

  // The file cannot take writes now (a read-only folder or file, a full disk, another program):
  // play with what it holds, keep changes in memory and write them once it can.
  store->values_.clear();
  store->retrying_ = true;
  if (std::string cause = writeCause(file); !cause.empty()) r.reason = std::move(cause);
  store->reopenCountdown_ = kReopenEvery;
  std::string played = "nothing is saved there yet, so playing with empty preferences";
  if (fs::exists(file, ec)) {
    std::unique_ptr<Db> none;
    OpenResult read = Db::open(file, none, addRow, false);
    if (read.outcome != Outcome::Ok) store->values_.clear();
    played = read.outcome == Outcome::Ok
                 ? fmt::format("playing with the {} values read from it", store->values_.size())
                 : fmt::format("could not read it either ({}), so playing with empty preferences",
                               read.reason);
  }
  Log::error(fmt::format(
      "PREFS: cannot write {} ({}); {}. Progress cannot be saved for now: changes are kept in "
      "memory and written once the file can be written again. Check that the folder is writable, "
      "that the disk has free space and that no other program holds the file.",
      file, r.reason, played));
  return store;
}

// A damaged-looking file in a read-only folder cannot be moved aside and may still be readable,
// so there it counts as unavailable, not as damaged.
OpenResult PreferencesStore::Db::connect(const fs::path& file, std::unique_ptr<Db>& out,
                                         const RowSink& addRow, const std::function<void()>& forget,
                                         std::string_view startsWith) {
  JournalFiles journals(file);
  OpenResult r = open(file, out, addRow, true);
  if (r.outcome == Outcome::Damaged && folderWritable(file.parent_path())) {
    forget();
    std::string moveError;
    std::optional<fs::path> aside = moveAside(file, moveError);
    if (!aside) {
      Log::error(fmt::format(
          "PREFS: {} is damaged ({}) and could not be moved aside ({}); progress of this run will "
          "not be saved. Move the file away while the game is closed.",
          file, r.reason, moveError));
      r.reported = true;
      return r;
    }
    Log::error(fmt::format(
        "PREFS: {} is damaged ({}); moved it to {} and started with {}. To get the old values "
        "back, quit the game and put a good copy of the file at {}.",
        file, r.reason, *aside, startsWith, file));
    journals = JournalFiles(file);
    r = open(file, out, addRow, true);
  }
  if (r.outcome != Outcome::Ok) {
    out.reset();
    journals.removeNew();
  }
  return r;
}

// Memory holds what the game has used since the start; the file may have changed meanwhile, or
// been moved aside for damage. A value the game changed is written where the file differs, and a
// value the file lacks is written; a value the game left alone is not, so a stale read cannot
// overwrite a newer saved one. Keys only the file has stay in it.
bool PreferencesStore::reopen() {
  for (auto& [key, e] : values_) e.onDisk = false;
  auto merge = [&](std::string_view key, bool isFloat, std::uint32_t bits) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    it->second.stored = {isFloat ? Type::Float : Type::Int, bits};
    it->second.onDisk = true;
  };
  auto forget = [&] {
    for (auto& [key, e] : values_) e.onDisk = false;
  };
  OpenResult r = Db::connect(file_, db_, merge, forget, "the values of this run");
  if (r.reported) retrying_ = false;  // a damaged file that cannot be moved stays in the way
  if (r.outcome != Outcome::Ok) return false;
  retrying_ = false;
  for (auto* node : queue_) node->second.queued = false;
  queue_.clear();
  pendingCount_ = 0;
  for (auto& node : values_) {
    Entry& e = node.second;
    e.pending = !e.onDisk || (e.pending && e.stored != e.current);
    if (!e.pending) continue;
    ++pendingCount_;
    e.queued = true;
    queue_.push_back(&node);
  }
  Log::info(fmt::format("PREFS: {} can be written again; saving {} values", file_, pendingCount_));
  return true;
}

fs::path PreferencesStore::defaultDataDir() {
  // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "curbline";
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".local" / "share" / "curbline";
  return fs::path(".local") / "share" / "curbline";
}

bool PreferencesStore::persistent() const {
  return db_ != nullptr;
}

std::uint64_t PreferencesStore::statementsRun() const {
  return db_ ? db_->statements : 0;
}

std::vector<std::pair<std::string, std::string>> PreferencesStore::describe() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [key, entry] : values_)
    out.emplace_back(key, entry.current.type == Type::Int ? std::to_string(getInt(key))
                                                          : fmt::format("{}", getFloat(key)));
  std::sort(out.begin(), out.end());
  return out;
}

const PreferencesStore::Value* PreferencesStore::find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second.current;
}

bool PreferencesStore::has(std::string_view key) const {
  return find(key) != nullptr;
}

int PreferencesStore::getInt(std::string_view key) const {
  const Value* v = find(key);
  return v && v->type == Type::Int ? static_cast<int>(static_cast<std::int32_t>(v->bits)) : 0;
}

float PreferencesStore::getFloat(std::string_view key) const {
  const Value* v = find(key);
  if (!v || v->type != Type::Float) return 0.0f;
  float f;
  std::memcpy(&f, &v->bits, sizeof f);
  return f;
}

void PreferencesStore::setInt(std::string_view key, int value) {
  set(key, {Type::Int, static_cast<std::uint32_t>(static_cast<std::int32_t>(value))});
}

void PreferencesStore::setFloat(std::string_view key, float value) {
  static_assert(sizeof(float) == sizeof(std::uint32_t));
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  set(key, {Type::Float, bits});
}

void PreferencesStore::set(std::string_view key, Value value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    it = values_.emplace(std::string(key), Entry{value}).first;
  } else if (it->second.current == value) {
    return;
  }
  Entry& e = it->second;
  e.current = value;
  // Changing a value and changing it back within one frame leaves nothing to write.
  bool pending = !e.onDisk || e.stored != value;
  if (pending != e.pending) {
    pendingCount_ += pending ? 1 : -1;
    e.pending = pending;
  }
  if (pending && !e.queued) {
    e.queued = true;
    queue_.push_back(&*it);
  }
}

void PreferencesStore::commit() {
  if (pendingCount_ == 0) {
    for (auto* node : queue_) node->second.queued = false;
    queue_.clear();
    return;
  }

  if (retrying_) {
    if (--reopenCountdown_ > 0) return;
    reopenCountdown_ = kReopenEvery;
    if (!reopen()) return;
    if (pendingCount_ == 0) return;
  }

  if (db_) {
    sqlite3* db = db_->db;
    std::string why;
    // The message is taken before reset, which may replace it.
    auto step = [&](sqlite3_stmt* s) {
      int rc = sqlite3_step(s);
      if (rc != SQLITE_DONE) why = sqlite3_errmsg(db);
      sqlite3_reset(s);
      return rc;
    };
    int rc = step(db_->begin);
    for (auto it = queue_.begin(); rc == SQLITE_DONE && it != queue_.end(); ++it) {
      const auto& [key, e] = **it;
      if (!e.pending) continue;
      sqlite3_stmt* s = db_->upsert;
      sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      sqlite3_bind_text(s, 2, e.current.type == Type::Int ? "int" : "float", -1, SQLITE_STATIC);
      bindValue(s, 3, e.current.type == Type::Float, e.current.bits);
      rc = step(s);
    }
    if (rc == SQLITE_DONE) rc = step(db_->commit);
    if (rc != SQLITE_DONE) {
      if (!sqlite3_get_autocommit(db)) {
        sqlite3_step(db_->rollback);
        sqlite3_reset(db_->rollback);
      }
      // A full disk fails every frame; one line per run of failures keeps the log readable.
      if (!failing_ && !closing_)
        Log::error(fmt::format(
            "PREFS: could not save {} changed values to {} ({}); they stay in memory and every "
            "frame retries. Check free disk space and that no other program holds the file.",
            pendingCount_, file_, why));
      failing_ = true;
      return;
    }
    if (failing_ && !closing_) Log::info(fmt::format("PREFS: saving to {} works again", file_));
    failing_ = false;
  }

  for (auto* node : queue_) {
    Entry& e = node->second;
    if (e.pending) {
      e.stored = e.current;
      e.onDisk = true;
      e.pending = false;
    }
    e.queued = false;
  }
  queue_.clear();
  pendingCount_ = 0;
}

}  // namespace eng
