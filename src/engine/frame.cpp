// The frame function: the one place that fixes the order of a frame.
//
//   1. clocks: the unscaled delta is clamped to Time::kMaxDeltaTime, then scaled by the time scale
//   2. main-thread queue: completions posted by background work (remote config, scene parsing)
//   3. start: every live component that has not started yet
//   4. fixed steps, while the scaled-time accumulator holds a whole step (none at time scale 0):
//        fixed update of every component, then each scene's physics step, which dispatches
//        trigger and collision callbacks collected during the step, then the host's step
//        observer. At most Time::kMaxFixedStepsPerFrame run; scaled time beyond them is dropped,
//        not caught up later. A step during which the time scale drops to 0 (a level's ending,
//        a pause from a hook) is the frame's last, so what follows it does not depend on how
//        many steps the frame had left
//   5. UI input (hover, press, click, drag), then update of every started component
//   6. routine resumption (timed sequences whose wait is over)
//   7. late update
//   8. end of frame: audio output update, deferred destruction, the host's frame observer,
//      pending scene loads, preferences commit
//   9. render to the host's output (none when headless)
//  10. input: the per-frame edges are cleared, so what the host writes before the next call is
//      that frame's input
//
// Every pass walks the surviving scene, then the active scene, in creation order. Components
// created during a pass, the start pass included, take part from the next frame on (after their
// start). Creation and
// enable run at once when an object becomes active; disable runs at once when it stops being
// active; destroy runs at the end of the frame.
//
// Frames do not nest: a call from inside a frame (a hook running the engine) is a programmer
// error. It asserts, and in a release build logs and returns without running anything.

#include <cassert>
#include <functional>
#include <vector>

#include "engine/lifecycle.h"
#include "engine/physics_world.h"
#include "engine/scene_passes.h"
#include "engine/ui_input.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/log.h"
#include "platform/preferences.h"

namespace eng {
namespace {

// Visits the components of `pass` that were listed when it began (ScenePasses keeps the lists, so
// an idle pass costs nothing). Nothing is freed during a pass (destruction waits for the end of
// the frame), so the entries stay valid while hooks add, move or destroy objects. Each visit
// re-checks that the component runs: an inactive object's components neither start nor update,
// and its routines were stopped when it went inactive.
template <class F>
void eachListed(Scene& scene, Pass pass, F&& f) {
  ScenePasses& passes = Lifecycle::passes(scene);
  const std::vector<Component*>& listed = passes.begin(scene, pass);
  for (std::size_t i = 0; i < listed.size(); ++i) f(*listed[i]);
  passes.finish(pass);
}

template <class F>
void eachScene(SceneManager& scenes, F&& f) {
  f(scenes.persistent());
  f(scenes.active());
}

void startPass(Scene& scene) {
  eachListed(scene, Pass::Start, [](Component& c) {
    if (Lifecycle::needsStart(c)) Lifecycle::start(c);
  });
}

template <Pass P, void (*Hook)(Component&)>
void runPass(Scene& scene) {
  eachListed(scene, P, [](Component& c) {
    if (Lifecycle::isLive(c) && Lifecycle::started(c)) Hook(c);
  });
}

void resumePass(Scene& scene) {
  eachListed(scene, Pass::Routines, [](Component& c) {
    if (c.gameObject().activeInHierarchy() && c.hasRoutines()) Lifecycle::resumeRoutines(c);
  });
}

}  // namespace

void Engine::frame(float unscaledDelta) {
  if (inFrame_) {
    assert(!"Engine::frame() called during a frame");
    Log::error(
        "ENGINE: frame() called during a frame (from a component hook?); the call is ignored. "
        "Only the runtime's loop runs frames: use invoke() or a routine to act later.");
    return;
  }
  // Cleared however the frame ends, so an escaping exception cannot lock out every later frame.
  struct InFrame {
    bool& flag;
    explicit InFrame(bool& f) : flag(f) { flag = true; }
    ~InFrame() { flag = false; }
  } inFrame(inFrame_);
  float dt = unscaledDelta < 0.f
                 ? 0.f
                 : (unscaledDelta > Time::kMaxDeltaTime ? Time::kMaxDeltaTime : unscaledDelta);
  time_.frameCount_ += 1;
  time_.unscaledDeltaTime_ = dt;
  time_.deltaTime_ = dt * time_.timeScale_;
  time_.unscaledTime_ += dt;
  time_.time_ += time_.deltaTime_;
  time_.fixedAccumulator_ += time_.deltaTime_;

  mainThread_.drain();
  eachScene(*scenes_, startPass);

  // A small epsilon keeps float deltas of exactly one step from slipping to the next frame.
  constexpr double kStepEpsilon = 1e-6;
  for (int steps = 0; time_.fixedAccumulator_ + kStepEpsilon >= Time::kFixedDeltaTime; ++steps) {
    if (steps == Time::kMaxFixedStepsPerFrame) {
      // Catching up would make this frame slower and the next one further behind.
      time_.fixedAccumulator_ = 0.0;
      break;
    }
    time_.fixedAccumulator_ -= Time::kFixedDeltaTime;
    time_.inFixedStep_ = true;
    eachScene(*scenes_, runPass<Pass::FixedUpdate, Lifecycle::fixedUpdate>);
    eachScene(*scenes_, [](Scene& s) { s.physics().fixedStep(Time::kFixedDeltaTime); });
    time_.inFixedStep_ = false;
    time_.fixedTime_ += Time::kFixedDeltaTime;
    if (stepObserver_) stepObserver_();
    if (time_.timeScale_ == 0.f) break;
  }

  uiProcessInput(*this);
  eachScene(*scenes_, runPass<Pass::Update, Lifecycle::update>);
  eachScene(*scenes_, resumePass);
  eachScene(*scenes_, runPass<Pass::LateUpdate, Lifecycle::lateUpdate>);
  audio_->update();

  eachScene(*scenes_, [](Scene& s) { s.flushDestroyed(); });
  if (frameObserver_) frameObserver_();
  scenes_->applyPendingLoads();
  prefs_->commit();
  inFrame.flag = false;
  if (renderOutput_) renderOutput_->render(*this);
  input_.endFrame();
}

}  // namespace eng
