/// The sandbox analytics and crash reports: each writes what it is given as JSON lines to a file
/// in the user's data directory ("analytics.jsonl", "crash-reports.jsonl") while its collection
/// switch is on, which it is not until switched. Thread-safe.
#pragma once

#include <atomic>
#include <filesystem>

#include "platform/app_services.h"
#include "services/json_lines_file.h"

namespace eng::sandbox {

class SandboxAnalytics final : public Analytics {
 public:
  SandboxAnalytics(const std::filesystem::path& dataDir, const std::atomic<bool>& verbose);
  void setCollectionEnabled(bool on) override { enabled_ = on; }
  void logEvent(std::string_view name) override;
  const std::filesystem::path& file() const { return file_.path(); }

 private:
  JsonLinesFile file_;
  const std::atomic<bool>& verbose_;
  std::atomic<bool> enabled_{false};
};

class SandboxCrashReports final : public CrashReports {
 public:
  SandboxCrashReports(const std::filesystem::path& dataDir, const std::atomic<bool>& verbose);
  void setCollectionEnabled(bool on) override { enabled_ = on; }
  void recordException(const std::exception& error) override;
  const std::filesystem::path& file() const { return file_.path(); }

 private:
  JsonLinesFile file_;
  const std::atomic<bool>& verbose_;
  std::atomic<bool> enabled_{false};
};

}  // namespace eng::sandbox
