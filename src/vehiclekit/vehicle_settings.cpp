// The package's hooks (kept in the engine's service table) and its process-wide settings.

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/asset_file.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/vehicle.h"

namespace vehiclekit {

void installVehicleHooks(eng::Engine& engine, VehicleHooks hooks) {
  engine.services().provide<VehicleHooks>(std::make_shared<VehicleHooks>(std::move(hooks)));
}

const VehicleHooks* vehicleHooks(const eng::Engine& engine) {
  return const_cast<eng::Engine&>(engine).services().get<VehicleHooks>();
}

float gateVolume(const eng::Engine& engine, float volume) {
  const VehicleHooks* hooks = vehicleHooks(engine);
  return hooks && hooks->soundVolumeGate ? hooks->soundVolumeGate(volume) : volume;
}

namespace {

struct Loaded {
  std::filesystem::path assetsDir;
  VehicleSettings settings;
};

std::optional<Loaded>& loaded() {
  static std::optional<Loaded> slot;
  return slot;
}

// Held while the assets folder stays the same; another folder is another run's settings.
VehicleSettings& loadOnce(const std::filesystem::path& assetsDir) {
  auto& slot = loaded();
  if (slot && slot->assetsDir == assetsDir) return slot->settings;
  VehicleSettings settings;
  std::string error;
  const auto file = assetsDir / "vehicle-settings.json";
  if (!VehicleSettings::parse(file, settings, error)) {
    eng::Log::error("VEHICLE: " + error + "; using the default settings");
    settings = VehicleSettings{};
  }
  slot = Loaded{assetsDir, settings};
  return slot->settings;
}

}  // namespace

bool VehicleSettings::parse(const std::filesystem::path& file, VehicleSettings& out,
                            std::string& error) {
  auto text = eng::readAssetText(file, error);
  if (!text) return false;
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(*text);
  } catch (const nlohmann::json::exception& e) {
    return error = file.string() + ": malformed JSON: " + e.what(), false;
  }
  if (!doc.is_object()) return error = file.string() + ": expected an object", false;
  VehicleSettings s;
  for (auto& [key, value] : doc.items()) {
    const std::string at = file.string() + ": \"" + key + "\"";
    if (key == "controllerType") {
      if (value == "mobile")
        s.controllerType = ControllerType::Mobile;
      else if (value == "keyboard")
        s.controllerType = ControllerType::Keyboard;
      else
        return error = at + " must be \"mobile\" or \"keyboard\"", false;
    } else if (key == "interfaceType") {
      if (value == "none")
        s.interfaceType = InterfaceType::None;
      else if (value == "dashboard")
        s.interfaceType = InterfaceType::Dashboard;
      else
        return error = at + " must be \"none\" or \"dashboard\"", false;
    } else if (key == "tiltSteering" || key == "wheelSteering") {
      if (!value.is_boolean()) return error = at + " must be true or false", false;
      (key == "tiltSteering" ? s.tiltSteering : s.wheelSteering) = value.get<bool>();
    } else if (key == "tiltSensitivity") {
      // A number beyond the float range (1e300) would become infinity and steer to NaN.
      const float v = value.is_number() ? value.get<float>() : 0.f;
      if (!(v > 0) || !std::isfinite(v))
        return error = at + " must be a number above 0 and within the float range", false;
      s.tiltSensitivity = v;
    } else {
      return error = file.string() + ": unknown key \"" + key + "\"", false;
    }
  }
  out = s;
  return true;
}

VehicleSettings& VehicleSettings::instance(const eng::Engine& engine) {
  return loadOnce(engine.assetsDir());
}

VehicleSettings& VehicleSettings::instance() {
  return loadOnce(eng::Engine::runAssetsDir());
}

void VehicleSettings::reset() {
  loaded().reset();
}

}  // namespace vehiclekit
