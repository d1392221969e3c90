/// The persistent preferences store: text keys to 32-bit ints and floats, read from memory, with
/// changes written to `dataDir/preferences.db` in one transaction per commit. Main thread only.
/// open() never fails: damage is moved aside, and an unwritable file is read and waited for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace eng {

class PreferencesStore {
 public:
  /// Creates `dataDir` if needed and opens or creates `dataDir/preferences.db`, loading every
  /// value. A file that is not a database, is corrupt, has a header SQLite cannot write or another
  /// layout is renamed to `preferences.db.damaged-<YYYYmmdd-HHMMSS>` (never deleted), one "PREFS: "
  /// error is logged and the store starts empty; in a folder that takes no writes such a file is
  /// left alone. When the file cannot take writes (read-only folder or file, full disk, held by
  /// another program) the store loads it read-only, logs one line, and keeps changes pending
  /// until a later commit can reopen it. Nothing is left beside the file by a failed attempt.
  /// When the folder cannot be created, it logs and keeps values in memory only. Floats are stored
  /// as SQLite REALs; a file of the first layout (floats as bit patterns) is rewritten at open.
  static std::unique_ptr<PreferencesStore> open(const std::filesystem::path& dataDir);

  /// $XDG_DATA_HOME/curbline when that is an absolute path, else $HOME/.local/share/curbline.
  static std::filesystem::path defaultDataDir();

  /// Writes what is still pending, then closes the file.
  ~PreferencesStore();
  PreferencesStore(const PreferencesStore&) = delete;
  PreferencesStore& operator=(const PreferencesStore&) = delete;

  /// True once the key holds a value of either type, stored by an earlier run or set in this one.
  bool has(std::string_view key) const;
  /// An absent key, or one last written with the other type, reads 0.
  int getInt(std::string_view key) const;
  /// An absent key, or one last written with the other type, reads 0.0f.
  float getFloat(std::string_view key) const;

  /// Visible to every later read at once. A write replaces the key's type as well as its value;
  /// writing the value the key already holds (same type, same bits) leaves nothing to commit.
  void setInt(std::string_view key, int value);
  void setFloat(std::string_view key, float value);

  /// Called once at the end of every frame. Writes every value changed since the last successful
  /// commit in one transaction, and does no I/O when nothing changed. After a failed write the
  /// values stay pending and the next commit retries; the first failure of a run of them is logged.
  /// While the file cannot take writes, every kReopenEvery-th commit with changes tries to reopen
  /// it. Then values the game changed are written where the file differs, values the file lacks
  /// are written, values the game left alone are not (the file may be newer), and keys only the
  /// file has stay in it.
  void commit();
  static constexpr int kReopenEvery = 60;  ///< about once a second at 60 frames a second

  bool hasPendingChanges() const { return pendingCount_ > 0; }
  /// The database path, even when the store fell back to memory only.
  const std::filesystem::path& file() const { return file_; }
  /// False while the store has no writable file: it keeps its values in memory (and, after a
  /// failed open, keeps trying to reach the file).
  bool persistent() const;

  /// SQL statements started against the file since open() finished loading; lets tests and
  /// diagnostics prove that a frame with nothing changed touched no storage.
  std::uint64_t statementsRun() const;

  /// Every key with its value as text ("3", "0.5"), sorted by key; for diagnostics.
  std::vector<std::pair<std::string, std::string>> describe() const;

 private:
  enum class Type : std::uint8_t { Int, Float };
  struct Value {
    Type type;
    std::uint32_t bits;  ///< the int or the float, as raw bits, so equality is bitwise
    bool operator==(const Value&) const = default;
  };
  struct Entry {
    Value current;
    bool onDisk = false;  ///< `stored` holds what the file has for this key
    Value stored{};
    bool pending = false;  ///< `current` differs from what the file has
    bool queued = false;   ///< listed in queue_
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Map = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;
  struct Db;

  explicit PreferencesStore(std::filesystem::path file);
  /// Tries to reach the file again after open() could not write it; true when it can now.
  bool reopen();
  const Value* find(std::string_view key) const;
  void set(std::string_view key, Value value);

  std::filesystem::path file_;
  Map values_;
  /// Keys touched since the last commit; node pointers stay valid because keys are never erased.
  std::vector<Map::value_type*> queue_;
  int pendingCount_ = 0;
  bool failing_ = false;     ///< the last commit failed; quiets the log until a write succeeds
  bool closing_ = false;     ///< the destructor's last commit, which speaks for itself
  bool retrying_ = false;    ///< open() could not write the file; commits try to reopen it
  int reopenCountdown_ = 0;  ///< commits with changes until the next attempt
  std::unique_ptr<Db> db_;
};

}  // namespace eng
