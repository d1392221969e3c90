#include "game/gameplay/autopilot_path.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace {

constexpr float kSpacing = 0.05f;      // metres between the centre's samples
constexpr std::size_t kCurveSpan = 6;  // samples either side over which a heading change counts
constexpr std::size_t kLookBack = 40;  // samples behind the hint that locate() considers
constexpr std::size_t kLookAhead = 400;
constexpr float kShortestTow = 0.1f;  // metres

constexpr float kPi = 3.14159265f;

float wrap(float a) {
  while (a > kPi) a -= 2.f * kPi;
  while (a < -kPi) a += 2.f * kPi;
  return a;
}

glm::vec2 unit(float heading) {
  return {std::sin(heading), std::cos(heading)};
}

float headingOf(glm::vec2 d) {
  return std::atan2(d.x, d.y);
}

}  // namespace

AutopilotPath::AutopilotPath(glm::vec2 centre, float heading, float axleToCentre,
                             const std::vector<Waypoint>& waypoints, int direction, float decel)
    : direction_(direction < 0 ? -1 : 1) {
  // The centre's line, evenly sampled, each sample knowing the waypoint it heads for.
  struct CentreSample {
    glm::vec2 at;
    const Waypoint* to;
  };
  std::vector<CentreSample> centres{{centre, &waypoints.front()}};
  glm::vec2 from = centre;
  for (const Waypoint& w : waypoints) {
    const float length = glm::distance(from, w.at);
    const int n = std::max(1, static_cast<int>(std::ceil(length / kSpacing)));
    for (int i = 1; i <= n; ++i) centres.push_back({from + (w.at - from) * (float(i) / n), &w});
    from = w.at;
  }

  // Tow the rear axle behind the centre: it keeps its distance and moves only along the body.
  // Forwards the car's own rear axle starts it; in reverse the final pose ends it, facing away
  // from the last leg, and the tow runs back from there.
  const std::size_t n = centres.size();
  std::vector<glm::vec2> rear(n);
  // A tow bar of some length keeps the body's heading defined however the car is built.
  const float a = std::max(kShortestTow, axleToCentre);
  const auto tow = [&](glm::vec2 r, glm::vec2 c) {
    const glm::vec2 d = r - c;
    return c + d * (a / std::max(glm::length(d), 1e-6f));
  };
  if (direction_ > 0) {
    glm::vec2 r = centre - unit(heading) * a;
    for (std::size_t i = 0; i < n; ++i) rear[i] = r = tow(r, centres[i].at);
  } else {
    glm::vec2 last = n > 1 ? centres[n - 1].at - centres[n - 2].at : unit(heading);
    if (glm::length(last) < 1e-6f) last = -unit(heading);
    glm::vec2 r = centres[n - 1].at + glm::normalize(last) * a;
    for (std::size_t i = n; i-- > 0;) rear[i] = r = tow(r, centres[i].at);
  }

  samples_.resize(n);
  float along = 0.f;
  for (std::size_t i = 0; i < n; ++i) {
    Sample& s = samples_[i];
    if (i > 0) along += glm::distance(rear[i], rear[i - 1]);
    s.rear = rear[i];
    s.along = along;
    s.heading = headingOf(centres[i].at - rear[i]);
    s.speed = centres[i].to->speed;
    s.step = centres[i].to->step;
  }
  // Curvature per metre of the body's own forward travel, which runs against the track in
  // reverse.
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = std::min(i + kCurveSpan, n - 1), k = i > kCurveSpan ? i - kCurveSpan : 0;
    const float run = samples_[j].along - samples_[k].along;
    samples_[i].curvature =
        run > 1e-3f ? float(direction_) * wrap(samples_[j].heading - samples_[k].heading) / run
                    : 0.f;
  }
  // The speed plan, from rest at the end backwards: never faster than can still slow down.
  samples_.back().speed = 0.f;
  for (std::size_t i = n - 1; i-- > 0;) {
    const float room = samples_[i + 1].along - samples_[i].along;
    samples_[i].speed =
        std::min(samples_[i].speed, std::sqrt(samples_[i + 1].speed * samples_[i + 1].speed +
                                              2.f * std::max(0.f, decel) * room));
  }
}

AutopilotPath::Place AutopilotPath::locate(glm::vec2 rear, float heading, std::size_t& hint) const {
  const std::size_t n = samples_.size();
  const std::size_t from =
      std::min(hint, n - 1) > kLookBack ? std::min(hint, n - 1) - kLookBack : 0;
  const std::size_t to = std::min(n, std::min(hint, n - 1) + kLookAhead + 1);
  std::size_t best = from;
  float bestDistance = INFINITY;
  for (std::size_t i = from; i < to; ++i) {
    const float d = glm::distance(samples_[i].rear, rear);
    if (d < bestDistance) bestDistance = d, best = i;
  }
  hint = best;
  const Sample& s = samples_[best];
  const glm::vec2 forward = unit(s.heading), right{forward.y, -forward.x};
  const glm::vec2 off = rear - s.rear;
  Place p;
  p.index = best;
  p.lateral = glm::dot(off, right);
  p.headingError = wrap(heading - s.heading);
  p.toEnd = samples_.back().along - s.along - glm::dot(off, forward) * float(direction_);
  return p;
}

const AutopilotPath::Sample& AutopilotPath::ahead(float along) const {
  const auto it = std::lower_bound(samples_.begin(), samples_.end(), along,
                                   [](const Sample& s, float a) { return s.along < a; });
  return it == samples_.end() ? samples_.back() : *it;
}
