/*
 * Wraps the engine's log and the temporary directory, with one log capture and one folder list per
 * process.
 */
#include "support/harness_support.h"

#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"

namespace fs = std::filesystem;

namespace fuzz {

void silenceLog() {
  // Only presence counts: the variable set to 0 also keeps the echo.
  if (!std::getenv("CURBLINE_FUZZ_LOG")) eng::setLogEcho(false);
}

std::string asLogged(const std::string& text) {
  static eng::LogCapture capture;
  capture.clear();
  eng::Log::info(text);
  const auto lines = capture.lines();
  if (lines.size() != 1) std::abort();
  return lines.front();
}

bool printableLine(const std::string& line) {
  // Unsigned, so UTF-8 bytes such as 0xc3 pass; as a signed char that is -61, below 0x20.
  for (unsigned char c : line)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

fs::path makeWorkDir(const std::string& tag) {
  static std::vector<fs::path> made;
  std::string pattern = (fs::temp_directory_path() / ("curbline-fuzz-" + tag + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) std::abort();
  // Registered once, after the list is constructed, so the handler runs before the list is
  // destroyed.
  if (made.empty())
    std::atexit([] {
      std::error_code ec;
      for (const auto& dir : made) fs::remove_all(dir, ec);
    });
  made.push_back(pattern);
  return pattern;
}

}  // namespace fuzz
