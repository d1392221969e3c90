/*
 * Builds the car's scene entry by joining JSON text. One loop collects the four wheel children
 * and, in the same order, the paths by which the controller lists them, such as "A/FL" for a car
 * named "A".
 */
#include "game/support/floating_car.h"

namespace test {

std::string floatingCar(const std::string& name, float x, const std::string& extraFields) {
  // The wheels take their places and geometry from the sedan's tuning.
  std::string wheels, refs;
  const char* ids[] = {"FL", "FR", "RL", "RR"};
  for (int i = 0; i < 4; ++i) {
    // The comma goes before wheels 2 to 4, because JSON allows none after the last.
    if (i) wheels += ",", refs += ",";
    wheels +=
        R"({"name": ")" + std::string(ids[i]) + R"(", "components": [{"type": "VehicleWheel"}]})";
    refs += "\"" + name + "/" + ids[i] + "\"";
  }
  return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) +
         R"(, 20, 0], "components": [
      {"type": "Rigidbody", "fields": {"useGravity": false}},
      {"type": "BoxCollider", "fields": {"size": [1.8, 0.6, 4.2], "center": [0, 0.5, 0]}},
      {"type": "VehicleController", "fields": {"tuning": "sedan", "wheels": [)" +
         refs + "]" + extraFields + R"(}}],
    "children": [)" +
         wheels + "]}";
}

}  // namespace test
