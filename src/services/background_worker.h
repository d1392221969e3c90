/// One thread that runs posted jobs in order and, when asked, a periodic job between them. The
/// destructor stops it: queued jobs are dropped, a running one finishes, and the thread is joined.
#pragma once

#include <chrono>
#include <condition_variable>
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

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::function<void()> periodic_;
  std::chrono::steady_clock::duration period_{};
  std::chrono::steady_clock::time_point nextPeriodic_{};
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace eng
