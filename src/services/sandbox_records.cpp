/*
 * Turns analytics events and caught exceptions into one JSON object per line, each stamped with a
 * UTC time, and appends them to a file of its own kind. Both recorders follow the same path:
 * consult the collection switch, build the line, append it, and log a note if the append succeeded
 * and verbose is on.
 */
#include "services/sandbox_records.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <typeinfo>

#include "platform/log.h"
#include "platform/log_text.h"

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif
#if __has_include(<execinfo.h>)
#include <execinfo.h>
#endif

namespace eng::sandbox {
namespace {

constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;
// The exception text in logEvent spells out this 40, so change both together.
constexpr std::size_t kMaxEventName = 40;

// Compares plain ASCII ranges, so the locale has no say: "level_1" passes, "1level" does not. The
// empty test must precede name[0].
bool validEventName(std::string_view name) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (name.empty() || name.size() > kMaxEventName || !letter(name[0])) return false;
  for (char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  return true;
}

// typeid on the reference yields the thrown object's dynamic type, not std::exception. The
// demangled copy is malloc'd and must be freed; if demangling fails, the raw name serves.
std::string typeName(const std::exception& e) {
  const char* mangled = typeid(e).name();
#if __has_include(<cxxabi.h>)
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  if (plain) {
    std::string out = plain;
    std::free(plain);
    return out;
  }
#endif
  return mangled;
}

// The stack of the caller, one frame a line, as the platform can give it.
std::string stackText() {
#if __has_include(<execinfo.h>)
  void* frames[48];
  const int count = backtrace(frames, 48);
  std::string out;
  // The lines share one malloc'd block with the array, so a single free releases them all. On null
  // the text stays empty.
  if (char** lines = backtrace_symbols(frames, count)) {
    for (int i = 0; i < count; ++i) (out += lines[i]) += '\n';
    std::free(lines);
  }
  return out;
#else
  return "(no stack on this platform)";
#endif
}

}  // namespace

// The verbose flag is held by reference and must outlive this object; SandboxServicesCore declares
// it ahead of both recorders.
SandboxAnalytics::SandboxAnalytics(const std::filesystem::path& dataDir,
                                   const std::atomic<bool>& verbose)
    : file_(dataDir / "analytics.jsonl", kMaxFileBytes), verbose_(verbose) {}

void SandboxAnalytics::logEvent(std::string_view name) {
  // Checked before the switch, so a bad name throws even while collection is off.
  if (!validEventName(name))
    throw std::invalid_argument("analytics event name \"" + clipText(name, 60) +
                                "\" is not 1 to 40 letters, digits or '_' starting with a letter");
  if (!enabled_) return;
  nlohmann::json line = {{"time", utcTimestamp()}, {"event", name}};
  if (file_.append(line.dump()) && verbose_) Log::info("SERVICES: analytics event " + line.dump());
}

SandboxCrashReports::SandboxCrashReports(const std::filesystem::path& dataDir,
                                         const std::atomic<bool>& verbose)
    : file_(dataDir / "crash-reports.jsonl", kMaxFileBytes), verbose_(verbose) {}

void SandboxCrashReports::recordException(const std::exception& error) {
  if (!enabled_) return;
  const std::string type = typeName(error);
  // The stack is that of the code reporting the exception, not of the place that threw it.
  nlohmann::json line = {{"time", utcTimestamp()},
                         {"fatal", false},
                         {"type", type},
                         {"message", error.what()},
                         {"stack", stackText()}};
  // The replacement handler keeps bytes that are not UTF-8 from making the line unwritable.
  if (file_.append(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) && verbose_)
    Log::info("SERVICES: caught exception recorded (" + type + ")");
}

}  // namespace eng::sandbox
