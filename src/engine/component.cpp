#include <algorithm>
#include <string>

#include "engine/lifecycle.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/reflect.h"

namespace eng {

void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::exception(std::string("routine threw: ") + e.what());
  } catch (...) {
    Log::exception("routine threw a non-standard exception");
  }
}

Component::~Component() {
  destroyRoutines();
}

Transform& Component::transform() const {
  return owner_->transform();
}
Scene& Component::scene() const {
  return owner_->scene();
}
Engine& Component::engine() const {
  return owner_->scene().engine();
}

std::string Component::typeName() const {
  return type_ ? type_->name : typeid(*this).name();
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && owner_ && owner_->activeInHierarchy();
}

void Component::setEnabled(bool on) {
  if (enabled_ == on || destroyed_) return;
  enabled_ = on;
  if (!owner_ || !owner_->activeInHierarchy() || owner_->scene().lifecycleSuspended_) return;
  if (on && !awoken_) {
    Lifecycle::activateComponent(*this);
  } else if (on && !enabledCalled_) {
    Lifecycle::enable(*this);
  } else if (!on && enabledCalled_) {
    Lifecycle::disable(*this);
  }
}

namespace {

// Fills in the clock readings of a wait the routine has just begun.
void stampWait(WaitState& w, const Time& time) {
  if (w.kind == WaitKind::None || w.frame >= 0) return;
  w.frame = time.frameCount();
  w.start = w.kind == WaitKind::Unscaled ? time.realtimeSinceStartup() : time.time();
}

bool waitOver(const WaitState& w, const Time& time) {
  constexpr double kEpsilon = 1e-5;  // float frame deltas must not push a 1 s wait a frame late
  if (time.frameCount() <= w.frame) return false;
  switch (w.kind) {
    case WaitKind::None:
    case WaitKind::NextFrame:
      return true;
    case WaitKind::Scaled:
      return time.time() - w.start + kEpsilon >= w.seconds;
    case WaitKind::Unscaled:
      return time.realtimeSinceStartup() - w.start + kEpsilon >= w.seconds;
  }
  return true;
}

}  // namespace

void Component::startRoutine(Routine routine) {
  Routine::Handle h = routine.release();
  if (!h) return;
  if (destroyed_ || !owner_ || !owner_->activeInHierarchy()) {
    // Like a sequence started on a switched-off object: it never runs.
    h.destroy();
    return;
  }
  if (routines_.empty()) Lifecycle::passes(scene()).routineStarted();
  routines_.push_back(std::make_unique<RoutineSlot>(RoutineSlot{h}));
  RoutineSlot* slot = routines_.back().get();
  slot->running = true;
  h.resume();
  slot->running = false;
  if (slot->stopped || h.done()) {
    h.destroy();
    slot->handle = {};
  } else {
    stampWait(h.promise().wait, engine().time());
  }
}

void Component::resumeRoutines() {
  const Time& time = engine().time();
  // Index loop: a routine may start new routines (appended) while we iterate.
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    RoutineSlot* slot = routines_[i].get();
    if (!slot->handle || slot->stopped || !waitOver(slot->handle.promise().wait, time)) continue;
    slot->handle.promise().wait = {};
    slot->running = true;
    slot->handle.resume();
    slot->running = false;
    if (slot->stopped || slot->handle.done()) {
      slot->handle.destroy();
      slot->handle = {};
    } else {
      stampWait(slot->handle.promise().wait, time);
    }
  }
  std::erase_if(routines_, [](auto& s) { return !s->handle && !s->running; });
}

void Component::destroyRoutines() {
  for (auto& slot : routines_) {
    if (slot->running) {
      slot->stopped = true;  // destroyed by the resumer once control returns to it
    } else if (slot->handle) {
      slot->handle.destroy();
      slot->handle = {};
    }
  }
  // While a routine runs, a resume loop may be walking the list; it removes the empty slots.
  bool anyRunning =
      std::any_of(routines_.begin(), routines_.end(), [](auto& s) { return s->running; });
  if (!anyRunning) routines_.clear();
}

void Component::stopAllRoutines() {
  destroyRoutines();
}

namespace {
Routine delayed(std::function<void()> fn, float delay) {
  co_await WaitSeconds{delay};
  fn();
}
}  // namespace

void Component::invoke(std::function<void()> fn, float delaySeconds) {
  startRoutine(delayed(std::move(fn), delaySeconds));
}

}  // namespace eng
