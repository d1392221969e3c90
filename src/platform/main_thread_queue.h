/// Hands work from background threads to the main thread. post() is thread-safe;
/// drain() runs every queued job in post order and is called once per frame by the engine loop.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace eng {

class MainThreadQueue {
 public:
  void post(std::function<void()> job);
  /// Runs the jobs queued before the call; jobs posted while draining wait for the next drain.
  void drain();
  bool empty() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> jobs_;
};

}  // namespace eng
