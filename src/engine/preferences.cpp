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
static constexpr const char* kUpsert =
    "INSERT INTO preferences(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";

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

// The owners of SQLite's handles. A connection closes only once its statements are finalized, so
// an owner of both declares the connection first.
struct FinalizeStatement {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
struct CloseConnection {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;
using Connection = std::unique_ptr<sqlite3, CloseConnection>;

// Prepares `sql` into `out`; SQLITE_OK or the failing code.
int prepareInto(sqlite3* db, const char* sql, Statement& out) {
  sqlite3_stmt* s = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
  out.reset(s);
  return rc;
}

// Prepares `sql` into `out` and steps it to its first row: SQLITE_ROW, else the failing code.
int firstRow(sqlite3* db, const char* sql, Statement& out) {
  const int rc = prepareInto(db, sql, out);
  return rc == SQLITE_OK ? sqlite3_step(out.get()) : rc;
}

std::string columnText(sqlite3_stmt* row, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  return text ? std::string(text, sqlite3_column_bytes(row, column)) : std::string();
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

// A statement kept for the life of the connection.
bool preparePersistent(sqlite3* db, const char* sql, Statement& out) {
  sqlite3_stmt* s = nullptr;
  const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
  out.reset(s);
  return rc == SQLITE_OK;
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
  Statement insert;
  if (rc == SQLITE_OK)
    rc = prepareInto(db, "INSERT INTO preferences(key, type, value) VALUES(?1, ?2, ?3)", insert);
  for (std::size_t i = 0; rc == SQLITE_OK && i < rows.size(); ++i) {
    const Row& r = rows[i];
    sqlite3_stmt* s = insert.get();
    sqlite3_bind_text(s, 1, r.key.data(), static_cast<int>(r.key.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 2, r.isFloat ? "float" : "int", -1, SQLITE_STATIC);
    bindValue(s, 3, r.isFloat, r.bits);
    rc = sqlite3_step(s) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    sqlite3_reset(s);
  }
  insert.reset();
  if (rc == SQLITE_OK)
    rc = run(db, fmt::format("PRAGMA user_version = {}; COMMIT", kLayout).c_str());
  if (rc != SQLITE_OK && !sqlite3_get_autocommit(db)) run(db, "ROLLBACK");
  return rc;
}

bool ok(const OpenResult& r) {
  return r.outcome == Outcome::Ok;
}

// Opens the connection. A reading open creates nothing beside the file.
OpenResult connectTo(const fs::path& file, bool forWriting, Connection& out) {
  sqlite3* raw = nullptr;
  int rc = SQLITE_OK;
  if (forWriting) {
    rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  } else {
    // Reading a WAL file normally creates its -shm, which a read-only folder or a full disk does
    // not allow. With no -wal there is nothing beyond the main file, which an immutable open reads
    // without creating anything; with one, its commits count and SQLite needs the journal files.
    std::error_code ec;
    auto walSize = fs::file_size(file.string() + "-wal", ec);
    bool wal = !ec && walSize > 0;
    rc = sqlite3_open_v2(fileUri(file, wal ? "" : "?immutable=1").c_str(), &raw,
                         SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  }
  out.reset(raw);  // SQLite may hand out a handle even when the open failed
  if (rc != SQLITE_OK) {
    // A path that exists but cannot be opened as a file (a folder, say) is as unusable as garbage.
    std::error_code ec;
    OpenResult r = failure(raw, rc, "cannot open");
    if ((rc & 0xff) == SQLITE_CANTOPEN && fs::exists(file, ec) && !fs::is_regular_file(file, ec))
      r.outcome = Outcome::Damaged;
    return r;
  }
  sqlite3_extended_result_codes(raw, 1);
  if (forWriting && sqlite3_db_readonly(raw, "main") == 1)
    return {Outcome::Unavailable, "SQLite opened it read-only"};
  // Another copy of the game may be mid-write; waiting here is fine at start-up, never per frame.
  sqlite3_busy_timeout(raw, 2000);
  return {};
}

// The full check, not quick_check: keys out of order or duplicated in the table's b-tree pass the
// quick one, and every later write into such a tree can lose a row. The table is small.
OpenResult checkIntegrity(sqlite3* db) {
  Statement check;
  const int rc = firstRow(db, "PRAGMA integrity_check", check);
  if (rc != SQLITE_ROW) return failure(db, rc, "cannot read");
  std::string verdict = columnText(check.get(), 0);
  if (verdict == "ok") return {};
  // The report spans lines; the log entry stays one line and short.
  std::replace(verdict.begin(), verdict.end(), '\n', ' ');
  if (verdict.size() > 200) verdict = verdict.substr(0, 200) + "...";
  return damaged("corrupt: " + verdict);
}

struct Schema {
  int objects = 0;  ///< tables and indexes; none in a new file
  int layout = 0;   ///< PRAGMA user_version
};

// How many objects the file holds and which layout it says it has, one this game reads.
OpenResult readSchema(sqlite3* db, Schema& out) {
  Statement s;
  int rc = firstRow(db, "SELECT count(*) FROM sqlite_schema", s);
  if (rc != SQLITE_ROW) return failure(db, rc, "cannot read");
  out.objects = sqlite3_column_int(s.get(), 0);
  rc = firstRow(db, "PRAGMA user_version", s);
  if (rc != SQLITE_ROW) return failure(db, rc, "cannot read");
  out.layout = sqlite3_column_int(s.get(), 0);
  if (out.layout < 0 || out.layout > kLayout)
    return damaged(fmt::format("layout {}, newer than this game's {}", out.layout, kLayout));
  return {};
}

// The preferences table has exactly our columns, the value's without a declared type.
OpenResult checkColumns(sqlite3* db, int layout) {
  Statement s;
  int rc = prepareInto(db, "SELECT name, pk, type FROM pragma_table_info('preferences')", s);
  if (rc != SQLITE_OK) return failure(db, rc, "cannot read");
  std::string columns, valueType;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    const std::string name = columnText(s.get(), 0);
    columns += name + (sqlite3_column_int(s.get(), 1) ? "*," : ",");
    if (name == "value") valueType = columnText(s.get(), 2);
  }
  if (rc != SQLITE_DONE) return failure(db, rc, "cannot read");
  if (columns.empty()) return damaged("it holds other data but no preferences table");
  if (columns != "key*,type,value,")
    return damaged("the preferences table has the columns " + columns);
  // A declared type would change the values written into it (1.0 into 1).
  if (layout > 0 && !valueType.empty()) return damaged("its value column is declared " + valueType);
  return {};
}

// Every row as `layout` wrote it; a row that holds no valid value makes the file damaged.
OpenResult readRows(sqlite3* db, int layout, std::vector<Row>& out) {
  Statement s;
  int rc = prepareInto(db, "SELECT key, type, value FROM preferences", s);
  if (rc != SQLITE_OK) return failure(db, rc, "cannot read");
  sqlite3_stmt* row = s.get();
  while ((rc = sqlite3_step(row)) == SQLITE_ROW) {
    const std::string key = columnText(row, 0);
    const char* type = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
    const bool integral = sqlite3_column_type(row, 2) == SQLITE_INTEGER;
    const std::int64_t v = sqlite3_column_int64(row, 2);
    std::uint32_t bits = 0;
    if (type && std::strcmp(type, "int") == 0 && integral &&
        v >= std::numeric_limits<std::int32_t>::min() &&
        v <= std::numeric_limits<std::int32_t>::max()) {
      out.push_back({key, false, static_cast<std::uint32_t>(static_cast<std::int32_t>(v))});
    } else if (type && std::strcmp(type, "float") == 0 && readFloat(row, 2, layout, bits)) {
      out.push_back({key, true, bits});
    } else {
      return damaged(fmt::format("the row for key \"{}\" holds no valid int or float", key));
    }
  }
  if (rc != SQLITE_DONE) return failure(db, rc, "cannot read");
  return {};
}

// Makes a file that was read ready for writes: the journal mode, then the table for a new file or
// the current layout for an old one.
OpenResult setUpForWriting(sqlite3* db, const Schema& schema, const std::vector<Row>& rows) {
  int rc = SQLITE_OK;
  // WAL with synchronous=NORMAL: a commit is in the OS once COMMIT returns, so killing the process
  // loses nothing, and no fsync stalls the frame. Only power loss can drop the last commits.
  if ((rc = run(db, "PRAGMA journal_mode=WAL")) != SQLITE_OK ||
      (rc = run(db, "PRAGMA synchronous=NORMAL")) != SQLITE_OK)
    return failure(db, rc, "cannot set up");
  if (schema.objects == 0 &&
      (rc = run(db, fmt::format("BEGIN IMMEDIATE; {}; PRAGMA user_version = {}; COMMIT",
                                kCreateTable, kLayout)
                        .c_str())) != SQLITE_OK) {
    if (!sqlite3_get_autocommit(db)) run(db, "ROLLBACK");
    return failure(db, rc, "cannot create the table");
  }
  if (schema.objects > 0 && schema.layout < kLayout && (rc = upgradeLayout(db, rows)) != SQLITE_OK)
    return failure(db, rc, "cannot rewrite its layout 0 as layout 1");
  return {};
}

}  // namespace

using RowSink = std::function<void(std::string_view key, bool isFloat, std::uint32_t bits)>;

struct PreferencesStore::Db {
  Connection db;
  Statement begin, upsert, commit, rollback;
  std::uint64_t statements = 0;

  /// Opens `file` for writing into `out`, or with `forWriting` false only reads it (`out` stays
  /// empty), handing every row to `addRow` either way.
  static OpenResult open(const fs::path& file, std::unique_ptr<Db>& out, const RowSink& addRow,
                         bool forWriting);
  /// One attempt at a writable connection, moving a damaged file aside first (then `forget` drops
  /// what was read from it). `startsWith` names what the store keeps in that case.
  static OpenResult connect(const fs::path& file, std::unique_ptr<Db>& out, const RowSink& addRow,
                            const std::function<void()>& forget, std::string_view startsWith);
  /// The statements of a commit, kept for the life of the connection.
  OpenResult prepareStatements();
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
  auto store = std::make_unique<Db>();
  if (OpenResult r = connectTo(file, forWriting, store->db); !ok(r)) return r;
  sqlite3* db = store->db.get();
  if (OpenResult r = checkIntegrity(db); !ok(r)) return r;
  Schema schema;
  if (OpenResult r = readSchema(db, schema); !ok(r)) return r;
  std::vector<Row> rows;
  if (schema.objects > 0) {
    if (OpenResult r = checkColumns(db, schema.layout); !ok(r)) return r;
    if (OpenResult r = readRows(db, schema.layout, rows); !ok(r)) return r;
  }
  for (const Row& r : rows) addRow(r.key, r.isFloat, r.bits);
  if (!forWriting) return {};

  if (OpenResult r = setUpForWriting(db, schema, rows); !ok(r)) return r;
  if (OpenResult r = store->prepareStatements(); !ok(r)) return r;
  // Frames never wait for another process: a busy file fails this commit and the next one retries.
  sqlite3_busy_timeout(db, 0);
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, countStatement, &store->statements);
  out = std::move(store);
  return {};
}

OpenResult PreferencesStore::Db::prepareStatements() {
  sqlite3* c = db.get();
  if (!preparePersistent(c, "BEGIN IMMEDIATE", begin) || !preparePersistent(c, kUpsert, upsert) ||
      !preparePersistent(c, "COMMIT", commit) || !preparePersistent(c, "ROLLBACK", rollback))
    return failure(c, sqlite3_errcode(c), "cannot prepare");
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
    sqlite3* db = db_->db.get();
    std::string why;
    // The message is taken before reset, which may replace it.
    auto step = [&](sqlite3_stmt* s) {
      int rc = sqlite3_step(s);
      if (rc != SQLITE_DONE) why = sqlite3_errmsg(db);
      sqlite3_reset(s);
      return rc;
    };
    int rc = step(db_->begin.get());
    for (auto it = queue_.begin(); rc == SQLITE_DONE && it != queue_.end(); ++it) {
      const auto& [key, e] = **it;
      if (!e.pending) continue;
      sqlite3_stmt* s = db_->upsert.get();
      sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      sqlite3_bind_text(s, 2, e.current.type == Type::Int ? "int" : "float", -1, SQLITE_STATIC);
      bindValue(s, 3, e.current.type == Type::Float, e.current.bits);
      rc = step(s);
    }
    if (rc == SQLITE_DONE) rc = step(db_->commit.get());
    if (rc != SQLITE_DONE) {
      if (!sqlite3_get_autocommit(db)) {
        sqlite3_step(db_->rollback.get());
        sqlite3_reset(db_->rollback.get());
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
