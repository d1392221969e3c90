#include "app/keyboard_driver.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "app/game_run.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_triggers.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "vehiclekit/vehicle_tuning.h"

namespace test {

namespace {

using Kind = RouteStep::Kind;

constexpr double kLook = 0.1;            // seconds between the two views a speed is read from
constexpr float kTopPace = 7.f;          // m/s it never goes beyond, whatever the route allows
constexpr float kPlanDecel = 1.2f;       // m/s^2 its speed plan slows with
constexpr float kBrakeDecel = 5.f;       // m/s^2 it counts on from the brake
constexpr float kHandbrakeDecel = 1.8f;  // and from the handbrake against the creep
constexpr float kHandbrakeFrom = 2.f;    // m/s below which it stops on the handbrake
constexpr float kParkReach = 0.9f;       // metres from the bay's centre it parks within
constexpr const char* kKeys[] = {"left", "right", "up", "down", "space", "p"};

glm::vec2 ahead(float heading) {
  return {std::sin(heading), std::cos(heading)};
}
glm::vec2 rightOf(float heading) {
  return {std::cos(heading), -std::sin(heading)};
}
float wrap(float a) {
  while (a > 3.14159265f) a -= 6.2831853f;
  while (a < -3.14159265f) a += 6.2831853f;
  return a;
}
float approach(float v, float target, float step) {
  return v < target ? std::min(target, v + step) : std::max(target, v - step);
}
/// How a key eases the steering, as the car does it: out over `in` s, back over `out` s.
float ease(float v, float target, float dt, float in, float out) {
  const bool outwards = std::fabs(target) > std::fabs(v) && target * v >= 0;
  if (target * v < 0) target = 0;
  return approach(v, target, dt / (outwards ? in : out));
}
const char* partner(const std::string& key) {
  if (key == "left") return "right";
  if (key == "right") return "left";
  if (key == "up") return "down";
  if (key == "down") return "up";
  return nullptr;
}

/// The dashboard's gear text names a gear of `direction`: R backwards, a number forwards.
bool shows(int direction, const std::string& gear) {
  if (direction < 0) return gear == "R";
  return !gear.empty() && std::isdigit(static_cast<unsigned char>(gear[0]));
}

vehiclekit::VehicleController* controllerOf(eng::GameObject* car) {
  return car ? car->getComponentInChildren<vehiclekit::VehicleController>() : nullptr;
}

}  // namespace

KeyboardDriver::KeyboardDriver(eng::Engine& engine, Keys keys)
    : engine_(engine), keys_(std::move(keys)) {
  auto* gm = engine.findObjectOfType<Managers::GameManager>();
  car_ = gm ? gm->car.get() : nullptr;
  const vehiclekit::VehicleController* vc = controllerOf(car_);
  const LevelData* level = engine.findObjectOfType<LevelData>();
  const CheckCompletion* pad = engine.findObjectOfType<CheckCompletion>();
  if (!vc || !level || !pad) {
    stuck_ = "no car, level or bay to drive to";
    return;
  }
  route_ = level->worldRoute();
  for (std::size_t i = 0; i < route_.size(); ++i) {
    const Kind k = route_[i].kind;
    const bool moving = k == Kind::Drive || k == Kind::Reverse;
    if (moving && !legs_.empty() && legs_.back().kind == k)
      legs_.back().last = i;
    else
      legs_.push_back({k, i, i, route_[i].value});
  }
  const glm::vec3 b = pad->transform().position();
  bay_ = {b.x, b.z};
  // It knows its car: where the axles are, and how the steering answers the keys.
  float front = 0, rear = 0;
  int fronts = 0, rears = 0;
  for (const vehiclekit::VehicleWheel* w : vc->wheels()) {
    (w->steered() ? front : rear) += w->restPosition().z;
    ++(w->steered() ? fronts : rears);
  }
  if (fronts && rears) {
    front /= float(fronts), rear /= float(rears);
    rearAxle_ = rear;
    wheelMid_ = 0.5f * (front + rear);
    wheelbase_ = front - rear;
  }
  vehiclekit::VehicleTuning t;
  if (vehiclekit::stockTuning(vc->tuningName(), t)) {
    rampIn_ = t.steerRampInS;
    rampOut_ = t.steerRampOutS;
    creep_ = t.creepKmh / 3.6f;
  }
  phaseSince_ = lastFrame_ = now();
}

double KeyboardDriver::now() const {
  return engine_.time().time();
}

void KeyboardDriver::look() {
  const eng::Transform& t = car_->transform();
  const glm::vec3 p = t.position(), f = t.forward();
  const eng::GameObject* gearText = findInScene(engine_.scene(), "Canvas/Driving/Dashboard/Gear");
  const eng::Text* text = gearText ? gearText->getComponent<eng::Text>() : nullptr;
  seen_.push_back({now(), {p.x, p.z}, std::atan2(f.x, f.z), text ? text->text() : ""});
  while (seen_.size() > 2 && seen_.front().time < now() - 1.0) seen_.pop_front();
}

std::optional<KeyboardDriver::Guess> KeyboardDriver::guess() const {
  // The latest view that is old enough, and two before it, a tenth of a second apart.
  const auto at = [&](double time) -> const View* {
    const View* best = nullptr;
    for (const View& v : seen_)
      if (v.time <= time + 1e-6) best = &v;
    return best;
  };
  const View* v0 = at(now() - kDelay);
  const View* v1 = v0 ? at(v0->time - kLook) : nullptr;
  const View* v2 = v1 ? at(v1->time - kLook) : nullptr;
  if (!v0 || !v1 || !v2 || v0 == v1 || v1 == v2) return std::nullopt;
  const auto speed = [](const View& a, const View& b) {
    return glm::dot(a.centre - b.centre, ahead(a.heading)) / float(a.time - b.time);
  };
  const float s0 = speed(*v0, *v1), s1 = speed(*v1, *v2);
  const float accel = (s0 - s1) / float(v0->time - v1->time);
  const float yawRate = wrap(v0->heading - v1->heading) / float(v0->time - v1->time);
  // Where the car will be by now, as a player expects it: on along its heading, at the speed it
  // was gathering or losing, but a car that is slowing down comes to rest rather than turn back.
  const float dt = float(now() - v0->time);
  float later = s0 + accel * float(dt + 0.5 * kLook);
  if (later * s0 < 0) later = 0;
  const float travelled = 0.5f * (s0 + later) * dt;
  Guess g;
  g.heading = v0->heading + yawRate * dt;
  g.centre = v0->centre + ahead(v0->heading + 0.5f * yawRate * dt) * travelled;
  g.speed = later;
  g.still = std::fabs(s0) < 0.05f && std::fabs(s1) < 0.05f;
  g.gear = v0->gear;
  return g;
}

bool KeyboardDriver::finalLeg() const {
  return leg_ + 1 < legs_.size() && legs_[leg_ + 1].kind == Kind::Park;
}

int KeyboardDriver::direction() const {
  for (std::size_t i = leg_ + 1; i-- > 0;)
    if (legs_[i].kind == Kind::Drive || legs_[i].kind == Kind::Reverse)
      return legs_[i].kind == Kind::Reverse ? -1 : 1;
  return 1;
}

void KeyboardDriver::startLeg(const Guess& g) {
  phaseSince_ = now();
  if (leg_ >= legs_.size()) {
    stuck_ = "the route ended before the park";
    return;
  }
  const Leg& leg = legs_[leg_];
  if (leg.kind == Kind::Wait) {
    phase_ = Phase::Wait;
    return;
  }
  if (leg.kind == Kind::Park) {
    phase_ = Phase::Settle;
    return;
  }
  std::vector<AutopilotPath::Waypoint> waypoints;
  for (std::size_t i = leg.first; i <= leg.last; ++i)
    waypoints.push_back({{route_[i].at.x, route_[i].at.z}, route_[i].value, i});
  track_.emplace(g.centre, g.heading, -rearAxle_, waypoints, direction(), kPlanDecel);
  hint_ = 0;
  phase_ = Phase::Drive;
}

float KeyboardDriver::toStop(const Guess& g, const AutopilotPath::Place& place) const {
  if (!finalLeg()) return place.toEnd;
  const glm::vec2 mid = g.centre + ahead(g.heading) * wheelMid_;
  return glm::dot(bay_ - mid, ahead(g.heading)) * float(direction());
}

void KeyboardDriver::steerTowards(float steer) {
  // Each key is held a tenth of a second at least: pick the one whose tenth ends nearest.
  const float options[] = {0.f, 1.f, -1.f};
  float best = 2.f;
  const char* key = nullptr;
  for (float o : options) {
    const float felt = ease(steerFelt_, o, float(kMinHold), rampIn_, rampOut_);
    if (std::fabs(felt - steer) < best - 1e-4f) {
      best = std::fabs(felt - steer);
      key = o > 0 ? "right" : (o < 0 ? "left" : nullptr);
    }
  }
  want("left", key && std::string(key) == "left");
  want("right", key && std::string(key) == "right");
}

void KeyboardDriver::drive(const Guess& g) {
  const glm::vec2 rear = g.centre + ahead(g.heading) * rearAxle_;
  const AutopilotPath::Place place = track_->locate(rear, g.heading, hint_);
  const AutopilotPath::Sample& here = track_->samples()[place.index];
  const float pace = std::fabs(g.speed);

  // Steering: towards a point on the track a little ahead of the rear axle, on the circle the
  // car would turn on to reach it (the same circle forwards and backwards).
  const float reach = std::clamp(1.2f + 0.5f * pace, 1.5f, 4.5f);
  // Past the track's end the aim runs on along its last heading, so the car comes in straight
  // rather than turning onto a point that comes ever closer.
  const AutopilotPath::Sample& last = track_->samples().back();
  const float beyond = std::max(0.f, here.along + reach - last.along);
  const glm::vec2 aim =
      track_->ahead(here.along + reach).rear + ahead(last.heading) * (beyond * float(direction()));
  const glm::vec2 d = aim - rear;
  const float lateral = glm::dot(d, rightOf(g.heading)), along = glm::dot(d, ahead(g.heading));
  const float curvature = 2.f * lateral / std::max(lateral * lateral + along * along, 0.25f);
  const vehiclekit::VehicleController* vc = controllerOf(car_);
  const float lock = glm::radians(std::max(1.f, vc->steerLockDeg(pace)));
  steerTowards(std::clamp(std::atan(wheelbase_ * curvature) / lock, -1.f, 1.f));

  // Speed: the plan for this place, at the pace the car creeps at or more; stopping in time.
  const float left = toStop(g, place);
  const bool turnsAfter =
      !finalLeg() && leg_ + 1 < legs_.size() && legs_[leg_ + 1].kind != Kind::Wait;
  const float decel = turnsAfter || pace > kHandbrakeFrom ? kBrakeDecel : kHandbrakeDecel;
  // The hasty P: on the move over the bay, whichever leg takes it there.
  const glm::vec2 mid = g.centre + ahead(g.heading) * wheelMid_;
  if (!hastyPark_ && glm::distance(bay_, mid) < 2.f && pace > 0.8f) {
    hastyPark_ = true;
    want("p", true);
  }
  if (left <= pace * pace / (2.f * decel) + 0.05f) {
    phase_ = Phase::Stop;
    phaseSince_ = now();
    return stop(g);
  }
  const float wanted = std::min({here.speed, kTopPace, std::sqrt(2.f * kPlanDecel * left)});
  const bool gas = pace < wanted - 0.25f && wanted > creep_ + 0.1f;
  const bool brake = pace > wanted + 0.7f && pace > creep_ + 0.5f;
  want(gasKey(), gas);
  want(brakeKey(), brake && !gas);
  want("space", false);
}

void KeyboardDriver::stop(const Guess& g) {
  const float pace = std::fabs(g.speed);
  const bool turnsAfter =
      leg_ + 1 < legs_.size() && !finalLeg() && legs_[leg_ + 1].kind != Kind::Wait;
  want(gasKey(), false);
  want("left", false);
  want("right", false);
  if (turnsAfter) {
    // Held on through the stop, the brake turns the automatic round.
    want(brakeKey(), true);
  } else {
    // The brake held at rest would turn it round: the last of the way on the handbrake.
    want(brakeKey(), pace > kHandbrakeFrom);
    want("space", pace <= kHandbrakeFrom);
  }
  // The brake held through the stop may turn the gearbox round before the car is seen standing.
  const bool turned = turnsAfter && shows(-direction(), g.gear);
  if (!g.still && !turned) return;
  ++leg_;
  phaseSince_ = now();
  if (turnsAfter && !turned) {
    phase_ = Phase::Turn;
    return;
  }
  startLeg(g);
}

void KeyboardDriver::afterStop(const Guess& g) {
  switch (phase_) {
    case Phase::Turn: {
      // The brake of the old direction is the gas of the new one: held until the gear shows.
      want(gasKey(), true);
      if (shows(direction(), g.gear)) startLeg(g);
      break;
    }
    case Phase::Wait:
      want("space", true);
      if (now() - phaseSince_ >= legs_[leg_].seconds) {
        want("space", false);
        ++leg_;
        startLeg(g);
      }
      break;
    case Phase::Settle: {
      want("space", true);
      const glm::vec2 mid = g.centre + ahead(g.heading) * wheelMid_;
      const float off = glm::dot(bay_ - mid, ahead(g.heading)) * float(direction());
      if (!g.still) break;
      if (off > kParkReach) {
        // Short of the bay: creep on and stop again.
        --leg_;
        phase_ = Phase::Drive;
        want("space", false);
      } else if (off < -kParkReach) {
        stuck_ = "stopped " + std::to_string(-off) + " m past the bay's centre";
      } else {
        want("p", true);
        phase_ = Phase::Parked;
      }
      break;
    }
    default:
      break;
  }
}

void KeyboardDriver::frame() {
  wanted_.clear();
  if (!car_ || !stuck_.empty()) return applyKeys();
  look();
  if (phase_ == Phase::Parked) {
    want("space", true);
    return applyKeys();
  }
  const std::optional<Guess> g = guess();
  if (g) {
    if (!track_ && phase_ == Phase::Drive) startLeg(*g);
    if (stuck_.empty()) switch (phase_) {
        case Phase::Drive:
          drive(*g);
          break;
        case Phase::Stop:
          stop(*g);
          break;
        default:
          afterStop(*g);
          break;
      }
  }
  applyKeys();
}

void KeyboardDriver::want(const std::string& key, bool down) {
  for (auto& w : wanted_)
    if (w.first == key) {
      w.second = down;
      return;
    }
  wanted_.emplace_back(key, down);
}

bool KeyboardDriver::held(const std::string& key) const {
  return std::any_of(presses_.begin(), presses_.end(),
                     [&](const Press& p) { return p.key == key && p.up < 0; });
}

void KeyboardDriver::applyKeys() {
  const double t = now();
  const auto wantedDown = [&](const std::string& key) {
    for (const auto& w : wanted_)
      if (w.first == key) return w.second;
    return key == "space" || key == "up" || key == "down" ? held(key) : false;
  };
  // Let go first, where a key has been down long enough; then press, where its partner is up.
  for (Press& p : presses_)
    if (p.up < 0 && !wantedDown(p.key) && t - p.down >= kMinHold - 1e-6) {
      p.up = t;
      keys_(p.key, false);
    }
  for (const char* key : kKeys) {
    const char* other = partner(key);
    if (wantedDown(key) && !held(key) && !(other && held(other))) {
      presses_.push_back({key, t, -1});
      keys_(key, true);
    }
  }
  // The feel of the steering follows the keys that are down.
  const float target = held("right") ? 1.f : (held("left") ? -1.f : 0.f);
  steerFelt_ = ease(steerFelt_, target, float(t - lastFrame_), rampIn_, rampOut_);
  lastFrame_ = t;
}

}  // namespace test
