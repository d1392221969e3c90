#include "game/gameplay/autopilot.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_triggers.h"
#include "game/shared/gameplay_roles.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/vehicle.h"
#include "platform/vehicle_controls.h"

namespace {

using Kind = RouteStep::Kind;

constexpr float kStopAccel = 1.6f;      // m/s^2 the speed plan brakes with towards a stop
constexpr float kStopDistance = 0.15f;  // metres short of a stop that count as there
constexpr float kStill = 0.15f;         // m/s
constexpr float kMaxSteerDeg = 34.f;    // the smallest full lock of the stock tunings

glm::vec3 flat(glm::vec3 v) {
  return {v.x, 0.f, v.z};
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
  segmentStart_ = flat(car_->transform().position());
}

void Autopilot::finish(Result r) {
  result_ = r;
  const LevelData* data = level_.get();
  seconds_ = data ? data->elapsed() : 0.f;
  if (vehiclekit::VehicleController* car = car_.get()) car->setInput(0.f, 1.f, 0.f, 0.f);
}

std::size_t Autopilot::runEnd() const {
  std::size_t end = index_;
  while (end + 1 < route_.size() && route_[end + 1].kind == route_[index_].kind) ++end;
  return end;
}

void Autopilot::lookAhead(glm::vec3 from, float ahead, glm::vec3& target, float& toEnd,
                          bool& passed) const {
  const std::size_t end = runEnd();
  glm::vec3 a = segmentStart_;
  glm::vec3 b = flat(route_[index_].at);
  glm::vec3 axis = b - a;
  float length = glm::length(axis);
  axis = length > 1e-3f ? axis / length : glm::vec3(0.f);
  const float along = glm::dot(flat(from) - a, axis);
  passed = index_ == end && along >= length;
  toEnd = length - along;
  for (std::size_t i = index_; i < end; ++i)
    toEnd += glm::distance(flat(route_[i].at), flat(route_[i + 1].at));
  // Walk `ahead` metres along the run from the car's projection; past the end, carry straight on.
  float left = ahead + along;
  std::size_t i = index_;
  while (left > length && i < end) {
    left -= length;
    a = b;
    b = flat(route_[++i].at);
    axis = b - a;
    length = glm::length(axis);
    axis = length > 1e-3f ? axis / length : glm::vec3(0.f);
  }
  target = a + axis * left;
}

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
  if (engaged && gear->gearDirection ==
                     (reverse ? game::DashboardButton::kReverse : game::DashboardButton::kDrive))
    return true;
  car.setInput(0.f, 1.f, 0.f, 0.f);
  if (std::fabs(car.forwardSpeed()) > kStill || car.changingGear()) return false;
  const int wanted = reverse ? game::DashboardButton::kReverse : game::DashboardButton::kDrive;
  if (gear->gearDirection != wanted || !car.semiAutomatic()) gear->GearDir(wanted);
  return false;
}

void Autopilot::drive(vehiclekit::VehicleController& car, const RouteStep& step) {
  const int direction = step.kind == Kind::Reverse ? -1 : 1;
  if (!shiftTo(car, direction)) return;
  const eng::Transform& t = car.transform();
  const glm::vec3 position = flat(t.position());
  const float speed = car.forwardSpeed() * float(direction);
  const float ahead = std::clamp(2.f + 0.6f * std::fabs(speed), 2.f, 8.f);
  glm::vec3 target;
  float toEnd = 0.f;
  bool passed = false;
  // Waypoints inside a run are passed on the move; only the run's last one is a stop.
  for (;;) {
    lookAhead(position, ahead, target, toEnd, passed);
    const std::size_t end = runEnd();
    const glm::vec3 a = segmentStart_, b = flat(route_[index_].at);
    const float length = glm::distance(a, b);
    const float along = length > 1e-3f ? glm::dot(position - a, (b - a) / length) : length;
    if (index_ < end && along >= length) {
      segmentStart_ = b;
      advance();
      continue;
    }
    break;
  }
  if (passed || toEnd < kStopDistance) {
    car.setInput(0.f, 1.f, 0.f, 0.f);
    if (std::fabs(car.forwardSpeed()) < kStill) {
      segmentStart_ = flat(route_[index_].at);
      advance();
    }
    return;
  }
  // Pure pursuit: the arc that takes the rear axle (the point that moves along the heading, in
  // either direction) to the target point, as a steering angle.
  const glm::vec3 forward = glm::normalize(flat(t.forward()) + glm::vec3(0.f, 0.f, 1e-6f));
  const glm::vec3 right{forward.z, 0.f, -forward.x};
  const glm::vec3 toTarget = target - (position + forward * rearAxle_);
  const float x = glm::dot(toTarget, right);
  const float d2 = std::max(glm::dot(toTarget, toTarget), 0.25f);
  const float angle = std::atan(wheelbase_ * 2.f * x / d2);
  const float steer = std::clamp(angle / glm::radians(kMaxSteerDeg), -1.f, 1.f);

  const float wanted =
      std::min(step.value, std::sqrt(2.f * kStopAccel * std::max(0.f, toEnd - 0.1f)) + 0.25f);
  const float error = wanted - speed;
  const float u = 0.6f * error;
  const float throttle = u > 0.f ? std::min(1.f, u + 0.12f) : 0.f;
  const float brake = u < -0.15f ? std::min(1.f, -u) : 0.f;
  car.setInput(throttle, brake, 0.f, steer);
}

// The pilot works at the physics rate, so what it does does not depend on the frame rate: a
// windowed run drives like a headless one.
void Autopilot::fixedUpdate() {
  if (result_ != Result::Driving) return;
  Managers::GameManager* gm = gameManager_.get();
  vehiclekit::VehicleController* car = car_.get();
  if (!gm || !car) return finish(Result::Stuck);
  if (gm->levelEnded()) return finish(parkPressed_ ? Result::Completed : Result::Failed);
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
      drive(*car, step);
      break;
    case Kind::Wait:
      car->setInput(0.f, 1.f, 0.f, 0.f);
      if (stepTime_ >= step.value) advance();
      break;
    case Kind::Park:
      car->setInput(0.f, 1.f, 0.f, 0.f);
      if (std::fabs(car->forwardSpeed()) > 0.05f) {
        stepTime_ = 0.f;
        break;
      }
      if (CheckCompletion::parked && gm->gear_UI) {
        parkPressed_ = true;
        gm->gear_UI->GearDir(game::DashboardButton::kPark);
        if (gm->levelEnded()) return finish(Result::Completed);
      } else if (stepTime_ > 2.f) {
        glm::vec3 p = car->transform().position();
        if (level_) p = level_->transform().inverseTransformPoint(p);
        std::string off;
        for (const vehiclekit::VehicleWheel* w : car->wheels())
          if (w && !w->isParked)
            off += (off.empty() ? "" : ", ") + w->gameObject().name() + " on " +
                   (w->contactObject() ? w->contactObject()->name() : "nothing");
        eng::Log::error(fmt::format(
            "GAME: Autopilot: stopped at [{:.2f}, {:.2f}] at the end of the route, but the "
            "finish pad does not report the car parked (not on the base: {})",
            p.x, p.z, off.empty() ? "none" : off));
        return finish(Result::Stuck);
      }
      break;
  }
}

void Autopilot::advance() {
  ++index_;
  stepTime_ = 0.f;
  // In the level's own frame, where its route is written.
  glm::vec3 p = car_ ? car_->transform().position() : glm::vec3(0.f);
  if (level_) p = level_->transform().inverseTransformPoint(p);
  const float t = level_ ? level_->elapsed() : 0.f;
  eng::Log::info(fmt::format("AUTOPILOT: step {} of {} at {:.1f} s, car at [{:.2f}, {:.2f}]",
                             index_, route_.size(), t, p.x, p.z));
}

Autopilot* startAutopilot(eng::Engine& engine) {
  return engine.scene().createObject("Autopilot")->addComponent<Autopilot>();
}
