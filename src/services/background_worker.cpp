/*
 * Callers change the queue, periodic job and stop flag under one mutex, then signal; run()
 * re-reads them after each wake. Jobs run with the mutex released, so a job may itself call post()
 * or every().
 */
#include "services/background_worker.h"

namespace eng {

// thread_ is declared last, so the state run() reads is initialised before the thread starts.
BackgroundWorker::BackgroundWorker() : thread_([this] { run(); }) {}

BackgroundWorker::~BackgroundWorker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

void BackgroundWorker::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
}

void BackgroundWorker::every(double seconds, std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    periodic_ = std::move(job);
    period_ = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
    nextPeriodic_ = std::chrono::steady_clock::now();
  }
  wake_.notify_all();
}

void BackgroundWorker::run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (!jobs_.empty()) {
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
      continue;
    }
    if (periodic_ && std::chrono::steady_clock::now() >= nextPeriodic_) {
      // Copied, since every() may replace periodic_ while the job runs unlocked.
      std::function<void()> job = periodic_;
      // Counted from this run's start: with a 5 s period, a 7 s job is due again on return.
      nextPeriodic_ = std::chrono::steady_clock::now() + period_;
      lock.unlock();
      job();
      lock.lock();
      continue;
    }
    if (periodic_)
      wake_.wait_until(lock, nextPeriodic_);
    else
      wake_.wait(lock);
  }
}

}  // namespace eng
