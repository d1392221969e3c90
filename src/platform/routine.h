/// Timed sequences as C++20 coroutines. A function returning Routine is started with
/// Component::startRoutine; its body runs at once up to the first co_await, and the engine resumes
/// it once per frame, after update, when its wait is over. Waits: WaitSeconds (scaled time, stands
/// still at time scale 0), WaitRealtime (unscaled), NextFrame. A wait of 0 resumes next frame.
/// A routine belongs to its component: it ends when the component is destroyed or its object is
/// switched off.
#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace eng {

enum class WaitKind { None, NextFrame, Scaled, Unscaled };

struct WaitState {
  WaitKind kind = WaitKind::None;
  double start = 0.0;    ///< clock reading when the wait began
  double seconds = 0.0;  ///< length of the wait
  long frame = 0;        ///< frame in which the wait began; never resumes in that same frame
};

class Routine {
 public:
  struct promise_type {
    WaitState wait;
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() { reset(); }

  /// Gives up ownership of the coroutine frame (the component's scheduler takes it).
  Handle release() { return std::exchange(handle_, {}); }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

/// The awaiters record what the routine waits for; the scheduler fills in the clock readings.
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = {WaitKind::Scaled, -1.0, seconds, -1};
  }
  void await_resume() const noexcept {}
};

struct WaitRealtime {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = {WaitKind::Unscaled, -1.0, seconds, -1};
  }
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = {WaitKind::NextFrame, -1.0, 0.0, -1};
  }
  void await_resume() const noexcept {}
};

}  // namespace eng
