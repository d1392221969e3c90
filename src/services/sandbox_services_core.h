/// The sandbox services core: a dependency check whose answer comes from the settings, analytics
/// and crash reports written to the data directory, and inbox-fed push messaging. Its worker
/// thread runs the check's continuation and the messaging work; it is joined before anything it
/// touches goes.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>

#include "platform/app_services.h"
#include "platform/main_thread_queue.h"
#include "platform/settings.h"
#include "services/background_worker.h"
#include "services/sandbox_messaging.h"
#include "services/sandbox_records.h"

namespace eng::sandbox {

class SandboxServicesCore final : public ServicesCore {
 public:
  SandboxServicesCore(const std::filesystem::path& dataDir, MainThreadQueue& mainThread,
                      const SandboxServicesBehaviour& behaviour);
  ~SandboxServicesCore() override;

  void checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) override;
  void setLogLevelDebug(bool on) override { verbose_ = on; }
  Analytics& analytics() override { return analytics_; }
  CrashReports& crashReports() override { return crashReports_; }
  Messaging& messaging() override { return *messaging_; }
  SandboxMessaging& sandboxMessaging() { return *messaging_; }
  /// The thread of the check and the messaging; settle() on it shows what they have done.
  BackgroundWorker& worker() { return *worker_; }

 private:
  std::atomic<bool> verbose_{false};
  DependencyStatus status_;
  SandboxAnalytics analytics_;
  SandboxCrashReports crashReports_;
  std::unique_ptr<SandboxMessaging> messaging_;
  std::unique_ptr<BackgroundWorker> worker_;  ///< stopped before the rest goes (destructor)
};

}  // namespace eng::sandbox
