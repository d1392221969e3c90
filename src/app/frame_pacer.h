/// Paces the windowed loop to a frame rate when nothing else does (no vsync): after each frame it
/// says how long to sleep so that frames start one period apart. Pure arithmetic on the times it
/// is given, so it can be tested without a clock. A loop that falls behind by more than a frame
/// starts afresh instead of rushing to catch up.
#pragma once

#include <chrono>

namespace app {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  /// maxFps <= 0 never sleeps.
  explicit FramePacer(int maxFps);

  /// The sleep after a frame that ended at `now`; none after the first.
  Clock::duration sleepAfterFrame(Clock::time_point now);

 private:
  Clock::duration period_{0};
  Clock::time_point next_{};
  bool started_ = false;
};

}  // namespace app
