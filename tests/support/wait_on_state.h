/// Waits on a state that work on another thread brings (a fetch, a scene parsed on the worker, a
/// program started on its own), with one deadline for every test: far beyond what the busiest
/// machine needs, so only a state that never comes reaches it.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace test {

inline constexpr std::chrono::seconds kStuckAfter{60};

/// Runs `step` until `done` holds; false if it still does not after kStuckAfter. A short sleep
/// after each step leaves the CPU to the background threads a state may wait for, however fast
/// the steps themselves run.
inline bool framesUntil(const std::function<bool()>& done, const std::function<void()>& step) {
  const auto end = std::chrono::steady_clock::now() + kStuckAfter;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return done();
    step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace test
