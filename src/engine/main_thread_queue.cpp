#include "platform/main_thread_queue.h"

#include <exception>
#include <string>

#include "platform/log.h"

namespace eng {

void MainThreadQueue::post(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
}

void MainThreadQueue::drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(jobs_);
  }
  // A completion that throws is logged; the rest of the batch still runs.
  for (auto& job : batch) {
    try {
      job();
    } catch (const std::exception& e) {
      Log::exception(std::string("main-thread job threw: ") + e.what());
    }
  }
}

bool MainThreadQueue::empty() const {
  std::lock_guard lock(mutex_);
  return jobs_.empty();
}

}  // namespace eng
