/*
 * Builds a run from callbacks installed on the engine. levelStarted() opens run_; in each step
 * driverInput() notes the input, then afterStep() appends it and decides whether the run closes,
 * while afterFrame() catches an ending that fell between steps. Once run_ is empty or closed_ is
 * set, the callbacks leave it alone until the next level starts. A replay takes the same path,
 * with driverInput() first overwriting the vehicle's input.
 */
#include "app/run_recorder.h"

#include "app/transform_hash.h"
#include "game/install.h"
#include "platform/engine.h"
#include "platform/host/engine_host.h"

namespace app {

RunRecorder::RunRecorder(eng::Engine& engine) : engine_(engine) {
  eng::EngineHost host(engine);
  host.setStepObserver([this] { afterStep(); });
  host.setFrameObserver([this] { afterFrame(); });
  vehiclekit::setDriverInputTap(
      engine, [this](vehiclekit::VehicleController& v, vehiclekit::DriverInput& in) {
        driverInput(v, in);
      });
  game::listenToRuns(
      engine, [this] { levelStarted(); }, [this] { ended_ = true; },
      [this](int gear) { gearRequested(gear); });
}

RunRecorder::~RunRecorder() {
  // The callbacks capture this, so each is replaced by an empty one before the object goes.
  eng::EngineHost host(engine_);
  host.setStepObserver({});
  host.setFrameObserver({});
  vehiclekit::setDriverInputTap(engine_, {});
  game::listenToRuns(engine_, {}, {}, {});
}

void RunRecorder::play(Replay script) {
  script_ = std::move(script);
}

void RunRecorder::levelStarted() {
  run_.reset();
  playing_.reset();
  closed_ = ended_ = false;
  const std::optional<game::PlayedLevel> played = game::playedLevel(engine_);
  if (!played || !played->vehicle) return;
  run_.emplace();
  run_->level = played->level;
  run_->car = played->car;
  vehicle_ = played->vehicle;
  stepInput_ = {};
  // Moving the script out makes it serve one level; the level after that is recorded from its
  // driver again.
  playing_ = std::exchange(script_, std::nullopt);
  nextGear_ = 0;
}

// Inside the vehicle's fixed update, before this step's physics reads `input`.
void RunRecorder::driverInput(vehiclekit::VehicleController& vehicle,
                              vehiclekit::DriverInput& input) {
  if (!run_ || closed_ || vehicle_.get() != &vehicle) return;
  const auto done = static_cast<std::uint32_t>(run_->steps.size());
  if (playing_) {
    // Requests made before the first step come here, once the scene has started.
    if (done == 0) requestGears(0);
    requestGears(2 * done + 1);
    if (done < playing_->steps.size()) input = playing_->steps[done];
  }
  stepInput_ = input;
}

void RunRecorder::gearRequested(int gear) {
  if (!run_ || closed_ || gear < 0 || gear > 2) return;
  // Slots number the moments of a run: even ones lie between steps, odd ones inside a step. After
  // 3 finished steps, a request made before the fourth gets slot 6 and one made inside it gets
  // slot 7.
  const auto done = static_cast<std::uint32_t>(run_->steps.size());
  run_->gears.push_back(
      {engine_.time().inFixedStep() ? 2 * done + 1 : 2 * done, static_cast<std::uint8_t>(gear)});
}

// nextGear_ only moves forward during a run and the loop stops at the first later slot, so the
// recorded requests have to be in rising slot order.
void RunRecorder::requestGears(std::uint32_t slot) {
  for (; nextGear_ < playing_->gears.size() && playing_->gears[nextGear_].slot <= slot; ++nextGear_)
    game::requestGear(engine_, playing_->gears[nextGear_].gear);
}

void RunRecorder::afterStep() {
  if (!run_ || closed_) return;
  if (!vehicle_) {  // its scene has gone: a level left before its ending
    run_.reset();
    return;
  }
  // The step the vehicle did not take input in (no physics yet) repeats the last input; a replay
  // skips it the same way.
  run_->steps.push_back(stepInput_);
  if (run_->steps.size() > kMaxReplaySteps) {
    run_.reset();
    return;
  }
  const auto done = static_cast<std::uint32_t>(run_->steps.size());
  if (playing_) requestGears(2 * done);
  // Tested after the step is stored, so a recording of 600 steps closes with 600 here too, unless
  // something ends it sooner.
  if (ended_ || (playing_ && done >= playing_->steps.size()) || (stopped_ && stopped_())) close();
}

void RunRecorder::afterFrame() {
  if (!run_ || closed_) return;
  if (!vehicle_)
    run_.reset();
  else if (ended_)
    close();
}

void RunRecorder::close() {
  const std::optional<game::PlayedLevel> played = game::playedLevel(engine_);
  run_->end = !ended_ || !played           ? RunEnd::Unfinished
              : played->status.completed() ? RunEnd::Completed
                                           : RunEnd::Failed;
  run_->seconds = played ? played->status.seconds : 0.f;
  run_->hash = transformHash(engine_.scene());
  // Set before the listener is called, so closed() already holds there.
  closed_ = true;
  playing_.reset();
  if (listener_) listener_(*run_);
}

}  // namespace app
