/// A sedan floating without gravity, as a scene object entry: no ground and no speed, but its
/// engine, gearbox, pedals, assists and lights work, so a test controls exactly what it reads.
/// Wheels "FL", "FR", "RL", "RR" under the car, listed in that order.
#pragma once

#include <string>

namespace test {

/// `extraFields` is appended to the VehicleController's fields, starting with a comma.
std::string floatingCar(const std::string& name, float x, const std::string& extraFields = "");

}  // namespace test
