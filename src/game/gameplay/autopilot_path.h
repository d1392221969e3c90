/// AutopilotPath: the track the autopilot steers along for one run of route steps of one
/// direction. The route says where the car's centre passes, but a car turns about its rear axle,
/// which on a bend runs inside the centre's line by more the longer the car is. So the track is
/// the rear axle's own line: the one it traces while the centre is towed along the waypoints,
/// forwards from the car's pose for a forward run, and backwards from the final pose for a reverse
/// run, where the rear axle leads. It is sampled every few centimetres with the body's heading,
/// the curvature the car must drive there and a speed plan that slows ahead of each slower
/// waypoint and comes to rest at the end. Plain data on the ground plane, the world's (x, z).
#pragma once

#include <cstddef>
#include <glm/vec2.hpp>
#include <vector>

class AutopilotPath {
 public:
  struct Waypoint {
    glm::vec2 at;      ///< where the car's centre passes
    float speed;       ///< m/s at most on the way there
    std::size_t step;  ///< the route step it comes from
  };
  struct Sample {
    glm::vec2 rear;    ///< the rear axle's place
    float along;       ///< metres from the start, in the direction of travel
    float heading;     ///< the body's heading, radians of atan2(x, z): turning right adds
    float curvature;   ///< what the steering must drive, tan(angle) / wheelbase, right positive
    float speed;       ///< the planned speed, m/s
    std::size_t step;  ///< the route step of the waypoint ahead
  };
  /// Where the car's rear axle is, measured from the track.
  struct Place {
    std::size_t index;   ///< the nearest sample
    float lateral;       ///< metres to the right of the track, the body's right
    float headingError;  ///< body heading minus the track's, radians in [-pi, pi]
    float toEnd;         ///< metres left along the track; negative once past its end
  };

  /// The car now: its centre, heading (radians of atan2(x, z)) and the distance from its rear
  /// axle forwards to its centre. `direction` is 1 forwards, -1 in reverse; the speed plan slows
  /// with `decel` m/s^2. `waypoints` must not be empty.
  AutopilotPath(glm::vec2 centre, float heading, float axleToCentre,
                const std::vector<Waypoint>& waypoints, int direction, float decel);

  /// The place of a rear axle at `rear` heading `heading`. `hint` is the previous answer's index
  /// (0 at first): the search looks a little behind it and further ahead, so a track that passes
  /// near itself is not confused; it is updated.
  Place locate(glm::vec2 rear, float heading, std::size_t& hint) const;
  /// The first sample at or beyond `along` metres, the last one past the end.
  const Sample& ahead(float along) const;
  const std::vector<Sample>& samples() const { return samples_; }
  int direction() const { return direction_; }

 private:
  std::vector<Sample> samples_;
  int direction_;
};
