/*
 * Runs jobs on one thread, which picks work under mutex_ and releases it while a job runs, so a
 * job may itself call post or every. Posted jobs go before a due periodic run, which waits until
 * the queue is empty. Counters of started and finished work let settle tell when to return.
 */
#include "services/background_worker.h"

namespace eng {

BackgroundWorker::BackgroundWorker() : thread_([this] { run(); }) {}

BackgroundWorker::~BackgroundWorker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  progress_.notify_all();
  thread_.join();
}

void BackgroundWorker::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    ++posted_;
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

void BackgroundWorker::settle() {
  std::unique_lock lock(mutex_);
  const std::uint64_t jobs = posted_;
  // A run already under way does not count: with 5 started and 4 done, settle waits for the sixth.
  const std::uint64_t periodicRun = periodic_ ? periodicStarted_ + 1 : 0;
  progress_.wait(lock,
                 [&] { return stop_ || (finished_ >= jobs && periodicDone_ >= periodicRun); });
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
      ++finished_;
      progress_.notify_all();
      continue;
    }
    if (periodic_ && std::chrono::steady_clock::now() >= nextPeriodic_) {
      // A copy, because every() may replace periodic_ while this runs unlocked.
      std::function<void()> job = periodic_;
      // Timed from the start of the run, so a job that outlasts its period is due again at once.
      nextPeriodic_ = std::chrono::steady_clock::now() + period_;
      ++periodicStarted_;
      lock.unlock();
      job();
      lock.lock();
      ++periodicDone_;
      progress_.notify_all();
      continue;
    }
    if (periodic_)
      wake_.wait_until(lock, nextPeriodic_);
    else
      wake_.wait(lock);
  }
}

}  // namespace eng
