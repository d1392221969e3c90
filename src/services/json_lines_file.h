/// An append-only file of JSON lines in the user's data directory, shared by analytics and crash
/// reports. Thread-safe. When a line would take the file past its cap, the file moves to
/// "<name>.1" (replacing an older one) and a new one starts, so the data directory stays bounded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

namespace eng {

class JsonLinesFile {
 public:
  JsonLinesFile(std::filesystem::path file, std::uintmax_t maxBytes);
  /// Appends `line` (one JSON value, no newline) and a newline. False, with one error line in the
  /// log for the first failure of a run of them, when it cannot be written.
  bool append(const std::string& line);
  const std::filesystem::path& path() const { return file_; }

 private:
  std::mutex mutex_;
  std::filesystem::path file_;
  std::uintmax_t maxBytes_;
  bool failing_ = false;
};

/// The current UTC time as "2026-01-31T12:00:00.123Z".
std::string utcTimestamp();

}  // namespace eng
