/// One thread that runs posted jobs in order and, when asked, a periodic job between them. The
/// destructor stops it: queued jobs are dropped, a running one finishes, and the thread is joined.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace eng {

class BackgroundWorker {
 public:
  BackgroundWorker();
  ~BackgroundWorker();
  BackgroundWorker(const BackgroundWorker&) = delete;
  BackgroundWorker& operator=(const BackgroundWorker&) = delete;

  void post(std::function<void()> job);
  /// Runs `job` now and then every `seconds` (wall clock), replacing an earlier periodic job.
  void every(double seconds, std::function<void()> job);
  /// Returns once every job posted before the call has run and, when there is a periodic job, once
  /// it has run again after the call (so within one period): by then the worker has done what it
  /// would do about anything that was so at the call. Not from a job of this worker.
  void settle();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable progress_;  ///< a job or a periodic run finished
  std::deque<std::function<void()>> jobs_;
  std::uint64_t posted_ = 0, finished_ = 0;               ///< jobs, counted in order
  std::uint64_t periodicStarted_ = 0, periodicDone_ = 0;  ///< periodic runs
  std::function<void()> periodic_;
  std::chrono::steady_clock::duration period_{};
  std::chrono::steady_clock::time_point nextPeriodic_{};
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace eng
