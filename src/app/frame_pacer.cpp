#include "app/frame_pacer.h"

namespace app {

FramePacer::FramePacer(int maxFps) {
  if (maxFps > 0)
    period_ =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / maxFps));
}

FramePacer::Clock::duration FramePacer::sleepAfterFrame(Clock::time_point now) {
  if (period_ <= Clock::duration::zero()) return Clock::duration::zero();
  // next_ is when the next frame should start. Frames start whole periods apart, so a frame that
  // ran a little late is made up by a shorter sleep after the next one.
  if (!started_) {
    started_ = true;
    next_ = now;
    return Clock::duration::zero();
  }
  next_ += period_;
  if (now > next_ + period_) next_ = now;  // far behind: start the schedule again from here
  return now < next_ ? next_ - now : Clock::duration::zero();
}

}  // namespace app
