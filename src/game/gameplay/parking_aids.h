/// The parking aids of a car, as figures: the setting that switches them, the clearance the
/// bumper sensors report, the beat of their beep, and the path a parking camera draws for the
/// steering and gear of the moment. Pure functions of the car and the scene's physics; the
/// components that show them are ParkingSensors and ParkingGuide. Main thread.
#pragma once

#include <glm/vec3.hpp>
#include <optional>
#include <vector>

namespace eng {
class PreferencesStore;
class Scene;
}  // namespace eng
namespace vehiclekit {
class VehicleController;
}

namespace parking_aids {

/// Levels below this have the aids on until the player chooses.
inline constexpr int kFirstLevelWithoutAids = 3;

/// Whether the aids are on for `level`: the player's stored choice, else the level's default.
bool on(const eng::PreferencesStore& prefs, int level);
/// Stores the player's choice, which holds for every level from then on.
void choose(eng::PreferencesStore& prefs, bool on);

enum class Bumper { Front, Rear };

/// The sensors see this far.
inline constexpr float kRange = 2.5f;

/// Metres from the bumper to the nearest solid thing straight ahead of it (behind it for the
/// rear), along the car's long axis, at three points across the bumper; none within kRange, or
/// for a car without a box collider, gives nothing. The car's own colliders are seen through.
std::optional<float> bumperGap(eng::Scene& scene, const vehiclekit::VehicleController& car,
                               Bumper end);

/// Seconds from one beep to the next for a gap: nothing beyond kBeepFrom, then quicker as the gap
/// closes, down to back-to-back beeps (kBeepFastest) at kBeepSolid and nearer.
inline constexpr float kBeepFrom = 1.5f, kBeepSolid = 0.3f;
inline constexpr float kBeepSlowest = 0.8f, kBeepFastest = 0.1f;
std::optional<float> beepInterval(std::optional<float> gap);

/// How the car moves on from now: its rear axle's place and the wheelbase (metres along +z of
/// the car), the steered wheels' angle (radians, + right) and the direction (+1 drive, -1
/// reverse).
struct Motion {
  float rearAxleZ = 0.f, wheelbase = 2.5f, steer = 0.f;
  int direction = 1;
};
/// The car's motion as its wheels, steering and gear stand.
Motion motionOf(const vehiclekit::VehicleController& car);
/// Where a point fixed to the car (car frame) is once the car has rolled `distance` metres on
/// (its rear axle's arc, without slip), in the car frame of now.
glm::vec3 sweep(const Motion& m, glm::vec3 point, float distance);

/// The two tracks of the leading bumper's corners over `length` metres, `points` a side, in the
/// world, each laid on the first solid thing below it (the car's own colliders seen through).
struct Tracks {
  std::vector<glm::vec3> left, right;
};
Tracks predictTracks(const vehiclekit::VehicleController& car, float length, int points);

}  // namespace parking_aids
