/*
 * Holds the records, messaging and the worker thread they depend on, and answers the dependency
 * check from a status fixed at construction.
 */
#include "services/sandbox_services_core.h"

namespace eng::sandbox {

// A status name that is not in the table counts as UnavailableOther. Messaging is made in the body
// because it needs the worker, which is initialised after it.
SandboxServicesCore::SandboxServicesCore(const std::filesystem::path& dataDir,
                                         MainThreadQueue& mainThread,
                                         const SandboxServicesBehaviour& behaviour)
    : status_(fromName<DependencyStatus>(kDependencyStatusNames, behaviour.dependencyStatus)
                  .value_or(DependencyStatus::UnavailableOther)),
      analytics_(dataDir, verbose_),
      crashReports_(dataDir, verbose_),
      worker_(std::make_unique<BackgroundWorker>()) {
  messaging_ = std::make_unique<SandboxMessaging>(dataDir, mainThread, behaviour, *worker_);
}

SandboxServicesCore::~SandboxServicesCore() {
  // The worker's jobs use messaging and the records: it stops before they go.
  worker_.reset();
}

void SandboxServicesCore::checkAndFixDependenciesAsync(
    std::function<void(DependencyStatus)> continuation) {
  // The status is copied into the job, and the continuation runs on the worker thread, not the
  // caller's.
  worker_->post([status = status_, continuation = std::move(continuation)] {
    if (continuation) continuation(status);
  });
}

}  // namespace eng::sandbox
