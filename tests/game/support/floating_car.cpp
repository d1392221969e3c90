/*
 * Builds the car's JSON as text, collecting the wheel objects and the controller's paths to them
 * in one loop so that both keep the same order. Names go in unescaped, so they must not contain
 * quotes.
 */
#include "game/support/floating_car.h"

namespace test {

std::string floatingCar(const std::string& name, float x, const std::string& extraFields) {
  std::string wheels, refs;
  const char* ids[] = {"FL", "FR", "RL", "RR"};
  for (int i = 0; i < 4; ++i) {
    const bool front = i < 2;
    // Even indexes are left, the first two front: i = 2 is "RL" at x -0.8, z -1.35.
    const float wx = (i % 2 == 0) ? -0.8f : 0.8f, wz = front ? 1.35f : -1.35f;
    if (i) wheels += ",", refs += ",";
    wheels += R"({"name": ")" + std::string(ids[i]) + R"(", "position": [)" + std::to_string(wx) +
              ", 0, " + std::to_string(wz) +
              R"(], "components": [{"type": "VehicleWheel", "fields": {"steered": )" +
              (front ? "true" : "false") + R"(, "driven": )" + (front ? "false" : "true") +
              R"(, "handbrake": )" + (front ? "false" : "true") + "}}]}";
    // Paths start at the car, as in "Car/FL", so the car must be a root object.
    refs += "\"" + name + "/" + ids[i] + "\"";
  }
  return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) +
         R"(, 20, 0], "components": [
      {"type": "Rigidbody", "fields": {"mass": 1200, "useGravity": false}},
      {"type": "BoxCollider", "fields": {"size": [1.8, 0.6, 4.2], "center": [0, 0.5, 0]}},
      {"type": "VehicleController", "fields": {"tuning": "sedan", "wheels": [)" +
         refs + "]" + extraFields + R"(}}],
    "children": [)" +
         wheels + "]}";
}

}  // namespace test
