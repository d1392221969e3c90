#include "platform/main_thread_queue.h"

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
  for (auto& job : batch) job();
}

bool MainThreadQueue::empty() const {
  std::lock_guard lock(mutex_);
  return jobs_.empty();
}

}  // namespace eng
