/// Test fixture for the vehicle components: a headless harness with the render and vehicle types
/// registered, short stand-in clips for every vehicle sound (so sources report playing), and a
/// flat ground to drive on. Scene text is built from small pieces.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/vehicle.h"
#include "support/harness.h"

namespace vehiclekit::testing {

inline void registerForTests(eng::Engine& engine) {
  if (!engine.registry().find("MeshRenderer")) eng::registerRenderComponents(engine.registry());
  registerVehicleComponents(engine.registry());
  for (const char* name : {"engine_loop", "engine_idle", "engine_start", "gear_shift",
                           "reverse_beep", "wind", "brake", "crash", "boost", "turbo", "skid"}) {
    auto clip = std::make_shared<eng::AudioClipData>();
    clip->name = name;
    clip->samples.assign(22050, 0.1f);  // half a second
    engine.audio().addClip(clip);
  }
}

inline test::HarnessOptions vehicleOptions(std::function<void(eng::Engine&)> more = {}) {
  test::HarnessOptions o;
  o.setup = [more](eng::Engine& e) {
    registerForTests(e);
    if (more) more(e);
  };
  return o;
}

/// A static ground slab whose top is at y = 0, and a named pad on it (top at y = 0.1).
inline std::string ground(float size = 400) {
  return R"({"name": "Ground", "position": [0, -0.5, 0], "components": [
      {"type": "BoxCollider", "fields": {"size": [)" +
         std::to_string(size) + ", 1, " + std::to_string(size) + "]}}]}";
}

inline std::string pad(const std::string& name, float x, float z, float w = 6, float l = 9) {
  return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) + ", 0.05, " +
         std::to_string(z) + R"(], "components": [{"type": "BoxCollider", "fields": {"size": [)" +
         std::to_string(w) + ", 0.1, " + std::to_string(l) + "]}}]}";
}

/// A prefab instance at (x, y, z) facing +z; the drop onto the springs settles within a second.
inline std::string car(const std::string& prefab, const std::string& name, float x = 0,
                       float y = 0.8f, float z = 0, const std::string& controllerFields = "") {
  std::string s = R"({"prefab": ")" + prefab + R"(", "name": ")" + name + R"(", "position": [)" +
                  std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) + "]";
  if (!controllerFields.empty())
    s += R"(, "components": [{"type": "VehicleController", "fields": {)" + controllerFields + "}}]";
  return s + "}";
}

inline std::string scene(const std::vector<std::string>& objects) {
  std::string s = R"({"objects": [)";
  for (std::size_t i = 0; i < objects.size(); ++i) s += (i ? ",\n" : "") + objects[i];
  return s + "]}";
}

inline const std::vector<std::string>& prefabNames() {
  static const std::vector<std::string> names = {"hatchback", "sedan", "suv", "pickup",
                                                 "sports_car"};
  return names;
}

}  // namespace vehiclekit::testing
