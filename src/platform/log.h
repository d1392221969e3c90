/// The engine log: info, error and exception entries, written to stderr and to any attached sinks.
/// Subsystems prefix their own lines ("SCENE: ..."); game lines are written verbatim. Each entry
/// is made one safe line as it is written (log_text.h): outside text is passed as it stands, since
/// escaping it before would escape it twice.
/// Main thread and background threads may both log. Where the entries go besides stderr is the
/// host's business (platform/host/log_capture.h).
#pragma once

#include <cstddef>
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

  /// The last `count` entries (at most kRecentEntries are kept), oldest first; for diagnostics
  /// such as the debug console.
  static std::vector<LogEntry> recent(std::size_t count);
  static constexpr std::size_t kRecentEntries = 64;
  /// An entry's text is cut after this many bytes of escaped text.
  static constexpr std::size_t kLineBytes = 4096;
};

}  // namespace eng
