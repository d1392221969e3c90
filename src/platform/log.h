/// The engine log: info, error and exception entries, written to stderr and to any attached sinks.
/// Subsystems prefix their own lines ("SCENE: ..."); game lines are written verbatim.
/// Main thread and background threads may both log; sinks are called under the log's lock.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Error, Exception };

struct LogEntry {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void info(std::string_view text);
  static void error(std::string_view text);
  static void exception(std::string_view what);

  /// Echo to stderr (on by default). Tests and benchmarks turn it off.
  static void setEcho(bool on);

  using Sink = std::function<void(const LogEntry&)>;
  /// Returns an id for removeSink. A sink must not log.
  static int addSink(Sink sink);
  static void removeSink(int id);
};

/// Records every entry while it lives; tests read it to check log lines.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> entries() const;
  std::vector<std::string> lines() const;       ///< texts of every entry, in order
  bool contains(std::string_view text) const;   ///< some entry's text contains `text`
  int count(std::string_view exactText) const;  ///< entries whose text equals `exactText`
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogEntry> entries_;
  int sinkId_;
};

}  // namespace eng
