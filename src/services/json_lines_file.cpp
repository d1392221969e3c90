/*
 * Appends lines to a size-capped file and formats UTC timestamps. Each append opens and closes the
 * file under the mutex, so rotation happens while this object has no stream open on it.
 */
#include "services/json_lines_file.h"

#include <fmt/format.h>
#include <chrono>
#include <ctime>
#include <fstream>

#include "platform/log.h"

namespace eng {

JsonLinesFile::JsonLinesFile(std::filesystem::path file, std::uintmax_t maxBytes)
    : file_(std::move(file)), maxBytes_(maxBytes) {}

bool JsonLinesFile::append(const std::string& line) {
  std::lock_guard lock(mutex_);
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  const auto size = std::filesystem::file_size(file_, ec);
  // A missing file sets ec and skips rotation. The 1 counts the newline: with a cap of 100, a
  // 60-byte file accepts 39 more bytes, but 40 rotate it.
  if (!ec && size + line.size() + 1 > maxBytes_) {
    std::filesystem::path old = file_;
    old += ".1";
    std::filesystem::rename(file_, old, ec);
  }
  std::ofstream out(file_, std::ios::app | std::ios::binary);
  out << line << '\n';
  // Flushed before the check, so errors in writing buffered data count too.
  out.flush();
  const bool ok = static_cast<bool>(out);
  if (!ok && !failing_) Log::error("SERVICES: cannot write " + file_.string());
  failing_ = !ok;
  return ok;
}

std::string utcTimestamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900,
                     utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, ms);
}

}  // namespace eng
