#include "game/gameplay/autopilot.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_triggers.h"
#include "game/shared/gameplay_roles.h"
#include "game/shared/pref_keys.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/preferences.h"
#include "platform/scene.h"
#include "platform/vehicle.h"
#include "platform/vehicle_controls.h"

namespace {

using Kind = RouteStep::Kind;

constexpr float kStopDistance = 0.08f;  // metres short of a run's end that count as there
constexpr float kStill = 0.15f;         // m/s at which a run ends and a gear may change
constexpr float kCreep = 0.3f;          // m/s the speed plan keeps until the run's end is reached
constexpr float kPlanBrake = 0.25f;     // share of the full brake the speed plan slows with
constexpr float kRestFor = 0.3f;        // seconds at rest before P is pressed
// Steering: errors settle over about this many metres of travel, more at speed.
constexpr float kSettle = 1.5f;
constexpr float kSettlePerSpeed = 0.45f;  // seconds
// The steering turns at a limited rate, so the curvature ahead is asked for a little early.
constexpr float kPreview = 0.15f;         // metres
constexpr float kPreviewPerSpeed = 0.2f;  // seconds
// Speed: pedal per m/s of error, the throttle that holds a crawl, and the brake's dead band.
constexpr float kThrottleGain = 0.6f;
constexpr float kThrottleFloor = 0.12f;
constexpr float kBrakeGain = 4.5f;  // m/s^2 asked per m/s too fast
constexpr float kBrakeDeadBand = 0.15f;
constexpr float kPushRate = 0.5f;  // throttle per second added while held back at a crawl
constexpr float kPushDecay = 2.f;  // and taken off again per second once it moves
constexpr float kFiftyKmh = 50.f / 3.6f;

glm::vec2 ground(glm::vec3 v) {
  return {v.x, v.z};
}

float headingOf(const eng::Transform& t) {
  const glm::vec3 f = t.forward();
  return std::atan2(f.x, f.z);
}

}  // namespace

// Its object only carries the driver: a replay of its run, driven without it, ends the same.
void Autopilot::reflect(eng::TypeBuilder<Autopilot>& t) {
  t.notSimulationState().field("giveUpAfter", &Autopilot::giveUpAfter);
}

const char* Autopilot::resultName(Result r) {
  switch (r) {
    case Result::Driving:
      return "driving";
    case Result::Completed:
      return "completed";
    case Result::Failed:
      return "failed";
    case Result::Stuck:
      return "stuck";
  }
  return "?";
}

void Autopilot::start() {
  startScore_ = engine().prefs().getInt(game::keys::kTotalScore);
  gameManager_ = engine().findObjectOfType<Managers::GameManager>();
  Managers::GameManager* gm = gameManager_.get();
  eng::GameObject* car = gm ? gm->car.get() : nullptr;
  car_ = car ? car->getComponent<vehiclekit::VehicleController>() : nullptr;
  if (!car_) {
    eng::Log::error("GAME: Autopilot: the scene has no player vehicle to drive");
    finish(Result::Stuck);
    return;
  }
  level_ = engine().findObjectOfType<LevelData>();
  if (!ownRoute_)
    if (const LevelData* data = level_.get()) route_ = data->worldRoute();
  if (route_.empty()) eng::Log::error("GAME: Autopilot: the level has no reference route");
  // The autopilot takes the wheel: the on-screen controls no longer feed the car.
  if (auto* controls = engine().findObjectOfType<vehiclekit::MobileButtons>(true))
    if (controls->vehicle() == car_.get()) controls->attach(nullptr);
  float front = 0.f, rear = 0.f;
  int fronts = 0, rears = 0;
  for (const vehiclekit::VehicleWheel* w : car_->wheels()) {
    if (!w) continue;
    (w->steered() ? front : rear) += w->restPosition().z;
    ++(w->steered() ? fronts : rears);
  }
  if (fronts && rears) {
    rearAxle_ = rear / rears;
    wheelbase_ = std::max(1.f, front / fronts - rearAxle_);
  }
}

void Autopilot::finish(Result r) {
  result_ = r;
  const LevelData* data = level_.get();
  seconds_ = data ? data->elapsed() : 0.f;
  // Leaves the brake fully on, because fixedUpdate writes no more inputs after this.
  if (vehiclekit::VehicleController* car = car_.get()) car->setInput(0.f, 1.f, 0.f, 0.f);
}

bool Autopilot::settled() const {
  if (result_ == Result::Driving) return false;
  const Managers::GameManager* gm = gameManager_.get();
  if (result_ == Result::Stuck || !gm) return true;
  const eng::GameObject* panel =
      (result_ == Result::Completed ? gm->completePanel : gm->failedPanel).get();
  return !panel || panel->activeSelf();
}

int Autopilot::paid() const {
  return engine().prefs().getInt(game::keys::kTotalScore) - startScore_;
}

std::size_t Autopilot::runEnd() const {
  // Needs index_ to be inside the route. For Drive, Drive, Drive, Park with index_ 0 it gives 2; a
  // run of one step gives index_ itself.
  std::size_t end = index_;
  while (end + 1 < route_.size() && route_[end + 1].kind == route_[index_].kind) ++end;
  return end;
}

AutopilotPath Autopilot::trackFromHere(const vehiclekit::VehicleController& car,
                                       int direction) const {
  std::vector<AutopilotPath::Waypoint> waypoints;
  for (std::size_t i = index_, end = runEnd(); i <= end; ++i)
    waypoints.push_back({ground(route_[i].at), route_[i].value, i});
  const eng::Transform& t = car.transform();
  return AutopilotPath(ground(t.position()), headingOf(t), -rearAxle_, waypoints, direction,
                       kPlanBrake * fullBrake_);
}

// Returns true only when the gear is already in; otherwise it brakes and does one part of the
// change per tick, so the caller must drive only on true and call again.
bool Autopilot::shiftTo(vehiclekit::VehicleController& car, int direction) {
  const bool reverse = direction < 0;
  const bool engaged =
      !car.changingGear() && (car.currentGear() < 0) == reverse && car.semiAutomatic();
  game::DashboardButton* gear = gameManager_ ? gameManager_->gear_UI.get() : nullptr;
  if (!gear) {
    eng::Log::error("GAME: Autopilot: the scene has no gear button");
    finish(Result::Stuck);
    return false;
  }
  // The car and the dashboard button must agree on the direction.
  if (engaged && gear->gearDirection ==
                     (reverse ? game::DashboardButton::kReverse : game::DashboardButton::kDrive))
    return true;
  car.setInput(0.f, 1.f, 0.f, 0.f);
  // The gear is moved only at a standstill and not during a change already under way.
  if (std::fabs(car.forwardSpeed()) > kStill || car.changingGear()) return false;
  const int wanted = reverse ? game::DashboardButton::kReverse : game::DashboardButton::kDrive;
  // Skipped when the button already shows the wanted gear in semi-automatic mode, so waiting ticks
  // do not press it again.
  if (gear->gearDirection != wanted || !car.semiAutomatic()) gear->GearDir(wanted);
  return false;
}

void Autopilot::drive(vehiclekit::VehicleController& car, int direction, float dt) {
  if (!shiftTo(car, direction)) return;
  if (!track_) {
    if (const float d = car.brakingDistance50(); d > 0.f)
      fullBrake_ = kFiftyKmh * kFiftyKmh / (2.f * d);
    track_ = trackFromHere(car, direction);
    trackHint_ = 0;
    push_ = 0.f;
  }
  const eng::Transform& t = car.transform();
  const float heading = headingOf(t);
  const glm::vec2 forward{std::sin(heading), std::cos(heading)};
  const glm::vec2 rear = ground(t.position()) + forward * rearAxle_;
  const AutopilotPath::Place place = track_->locate(rear, heading, trackHint_);
  const AutopilotPath::Sample& here = track_->samples()[place.index];
  // Waypoints inside a run are passed on the move; only the run's last one is a stop.
  while (index_ < here.step) advance();
  if (place.toEnd < kStopDistance) {
    car.setInput(0.f, 1.f, 0.f, 0.f);
    if (std::fabs(car.forwardSpeed()) < kStill) {
      index_ = runEnd();
      track_.reset();
      advance();
    }
    return;
  }
  const float speed = car.forwardSpeed() * float(direction);
  const float pace = std::fabs(speed);

  // Steering: the track's own curvature just ahead, corrected by the heading and sideways errors
  // of the rear axle, which settle over a distance rather than a time, in either direction.
  const float curvature = track_->ahead(here.along + kPreview + kPreviewPerSpeed * pace).curvature;
  const float settle = std::max(kSettle, kSettlePerSpeed * pace);
  const float e = place.lateral, th = place.headingError;
  const float sinc = std::fabs(th) > 1e-3f ? std::sin(th) / th : 1.f;
  const float wanted = curvature * std::cos(th) / std::max(0.5f, 1.f - curvature * e) -
                       2.f / settle * float(direction) * th - e * sinc / (settle * settle);
  const float lock = glm::radians(std::max(1.f, car.steerLockDeg(pace)));
  const float steer = std::clamp(std::atan(wheelbase_ * wanted) / lock, -1.f, 1.f);

  // Speed: the plan for this place on the track, kept to a crawl until the end is reached. A car
  // held back at a crawl (the bay's raised edge under a wheel) presses on a little harder each
  // moment until it moves.
  const float error = std::max(here.speed, kCreep) - speed;
  push_ = speed < kCreep && error > 0.f ? std::min(1.f, push_ + kPushRate * dt)
                                        : std::max(0.f, push_ - kPushDecay * dt);
  const float throttle =
      error > 0.f ? std::min(1.f, kThrottleGain * error + kThrottleFloor + push_) : 0.f;
  const float brake =
      error < -kBrakeDeadBand ? std::min(1.f, kBrakeGain * -error / fullBrake_) : 0.f;
  car.setInput(throttle, brake, 0.f, steer);
}

void Autopilot::park(vehiclekit::VehicleController& car, Managers::GameManager& gm, float dt) {
  car.setInput(0.f, 1.f, 0.f, 0.f);
  // Over the ground: a body resting on its springs reads a step's worth of fall.
  const eng::Rigidbody* body = car.rigidbody();
  const float bodyKmh = body ? glm::length(ground(body->velocity())) * 3.6f : 0.f;
  if (car.speedKmh() >= kRestKmh || bodyKmh >= kRestKmh) {
    stepTime_ = restTime_ = 0.f;
    return;
  }
  // Still for a moment, not only passing through zero as the body rocks on its springs.
  restTime_ += dt;
  if (restTime_ < kRestFor) return;
  if (CheckCompletion::parked && gm.gear_UI) {
    parkSpeedKmh_ = car.speedKmh();
    gm.gear_UI->GearDir(game::DashboardButton::kPark);
    if (gm.levelEnded()) finish(Result::Completed);
  } else if (stepTime_ > 2.f) {
    glm::vec3 p = car.transform().position();
    if (level_) p = level_->transform().inverseTransformPoint(p);
    std::string off;
    for (const vehiclekit::VehicleWheel* w : car.wheels())
      if (w && !w->isParked)
        off += (off.empty() ? "" : ", ") + w->gameObject().name() + " on " +
               (w->contactObject() ? w->contactObject()->name() : "nothing");
    eng::Log::error(
        fmt::format("GAME: Autopilot: stopped at [{:.2f}, {:.2f}] at the end of the route, but the "
                    "finish pad does not report the car parked (not on the base: {})",
                    p.x, p.z, off.empty() ? "none" : off));
    finish(Result::Stuck);
  }
}

// The pilot works at the physics rate, so what it does does not depend on the frame rate: a
// windowed run drives like a headless one.
void Autopilot::fixedUpdate() {
  if (result_ != Result::Driving) return;
  Managers::GameManager* gm = gameManager_.get();
  vehiclekit::VehicleController* car = car_.get();
  if (!gm || !car) return finish(Result::Stuck);
  if (gm->levelEnded()) return finish(parkSpeedKmh_ >= 0.f ? Result::Completed : Result::Failed);
  const LevelData* data = level_.get();
  if (data && data->elapsed() > giveUpAfter) {
    eng::Log::error("GAME: Autopilot: gave up at route step " + std::to_string(index_));
    return finish(Result::Stuck);
  }
  const float dt = engine().time().deltaTime();
  if (index_ >= route_.size()) {
    car->setInput(0.f, 1.f, 0.f, 0.f);
    return;
  }
  const RouteStep& step = route_[index_];
  stepTime_ += dt;
  switch (step.kind) {
    case Kind::Drive:
    case Kind::Reverse:
      drive(*car, step.kind == Kind::Reverse ? -1 : 1, dt);
      break;
    case Kind::Wait:
      car->setInput(0.f, 1.f, 0.f, 0.f);
      if (stepTime_ >= step.value) advance();
      break;
    case Kind::Park:
      park(*car, *gm, dt);
      break;
  }
}

void Autopilot::advance() {
  // Leaves segmentStart_ alone; drive sets it before each call.
  ++index_;
  stepTime_ = 0.f;
  // In the level's own frame, where its route is written.
  glm::vec3 p = car_ ? car_->transform().position() : glm::vec3(0.f);
  if (level_) p = level_->transform().inverseTransformPoint(p);
  const float t = level_ ? level_->elapsed() : 0.f;
  // index_ has already moved on, so finishing the first of 8 steps logs "step 1 of 8".
  eng::Log::info(fmt::format("AUTOPILOT: step {} of {} at {:.1f} s, car at [{:.2f}, {:.2f}]",
                             index_, route_.size(), t, p.x, p.z));
}

Autopilot* startAutopilot(eng::Engine& engine) {
  return engine.scene().createObject("Autopilot")->addComponent<Autopilot>();
}
