/*
 * Turns each message into an escaped, length-limited entry, then under one mutex echoes it to
 * stderr, hands it to every sink and keeps it in a bounded list of recent entries. The capture
 * class is itself such a sink: it registers on construction, copies entries into its own list
 * under its own mutex, and unregisters on destruction.
 */
#include "platform/log.h"

#include "platform/host/log_capture.h"
#include "platform/log_text.h"

#include <algorithm>
#include <cstdio>
#include <deque>

namespace eng {
namespace {

struct LogState {
  std::mutex mutex;
  bool echo = true;
  int nextId = 1;
  std::vector<std::pair<int, LogSink>> sinks;
  std::deque<LogEntry> recent;
};

LogState& state() {
  // Built on first use, so logging also works from another file's static initialiser.
  static LogState s;
  return s;
}

void write(LogLevel level, std::string_view text) {
  // Every entry is escaped here, once, so text from a file or a service can neither forge a
  // line nor reach the terminal, whichever sink shows it.
  LogEntry entry{level, logText(text, Log::kLineBytes)};
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.echo) {
    const char* prefix = level == LogLevel::Info    ? ""
                         : level == LogLevel::Error ? "error: "
                                                    : "exception: ";
    std::fprintf(stderr, "%s%s\n", prefix, entry.text.c_str());
  }
  // Sinks run on the logging thread with the mutex held; it is not recursive, so a sink must not
  // log or add or remove sinks.
  for (auto& [id, sink] : s.sinks) sink(entry);
  s.recent.push_back(std::move(entry));
  // One entry is added per call, so dropping one keeps the limit.
  if (s.recent.size() > Log::kRecentEntries) s.recent.pop_front();
}

}  // namespace

void Log::info(std::string_view text) {
  write(LogLevel::Info, text);
}
void Log::error(std::string_view text) {
  write(LogLevel::Error, text);
}
void Log::exception(std::string_view what) {
  write(LogLevel::Exception, what);
}

std::vector<LogEntry> Log::recent(std::size_t count) {
  std::lock_guard lock(state().mutex);
  const auto& r = state().recent;
  // Oldest first; a count above the stored number returns them all.
  return {r.end() - std::ptrdiff_t(std::min(count, r.size())), r.end()};
}

void setLogEcho(bool on) {
  std::lock_guard lock(state().mutex);
  state().echo = on;
}

int addLogSink(LogSink sink) {
  std::lock_guard lock(state().mutex);
  int id = state().nextId++;
  state().sinks.emplace_back(id, std::move(sink));
  return id;
}

void removeLogSink(int id) {
  std::lock_guard lock(state().mutex);
  auto& sinks = state().sinks;
  // An unknown id removes nothing.
  sinks.erase(std::remove_if(sinks.begin(), sinks.end(), [id](auto& p) { return p.first == id; }),
              sinks.end());
}

LogCapture::LogCapture()
    : sinkId_(addLogSink([this](const LogEntry& e) {
        std::lock_guard lock(mutex_);
        entries_.push_back(e);
      })) {}

LogCapture::~LogCapture() {
  // Waits for a write in progress, so no sink call outlives the capture.
  removeLogSink(sinkId_);
}

std::vector<LogEntry> LogCapture::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto& e : entries_) out.push_back(e.text);
  return out;
}

// Searches the escaped text: a logged newline is found as a backslash and an n.
bool LogCapture::contains(std::string_view text) const {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](auto& e) { return e.text.find(text) != std::string::npos; });
}

int LogCapture::count(std::string_view exactText) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [&](auto& e) { return e.text == exactText; }));
}

void LogCapture::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace eng
