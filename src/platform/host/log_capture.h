/// Where log entries go besides the game's own lines: stderr echo, sinks, and LogCapture, which
/// tests use to read log lines. Sinks are called under the log's lock, from whichever thread
/// logged, and must not log themselves.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"

namespace eng {

/// Echo to stderr (on by default). Tests and benchmarks turn it off.
void setLogEcho(bool on);

using LogSink = std::function<void(const LogEntry&)>;
/// Returns an id for removeLogSink.
int addLogSink(LogSink sink);
void removeLogSink(int id);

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
