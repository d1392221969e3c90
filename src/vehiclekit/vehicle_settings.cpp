// The package's hooks (kept in the engine's service table) and its process-wide settings.

#include <memory>
#include <optional>

#include "platform/engine.h"
#include "platform/json_reader.h"
#include "platform/log.h"
#include "platform/vehicle.h"

namespace vehiclekit {

// The hooks move into a shared object filed under their type, the same key vehicleHooks() looks
// up.
void installVehicleHooks(eng::Engine& engine, VehicleHooks hooks) {
  engine.services().provide<VehicleHooks>(std::make_shared<VehicleHooks>(std::move(hooks)));
}

// The cast only reaches the service table through a const engine; the lookup changes nothing.
// Callers must check for null, as gateVolume() does.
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

// One slot for the whole process, built on first use and empty until loadOnce() fills it.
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
  // Defaults are stored after a failed read too, so a bad file is logged once and not retried
  // until reset() or a change of folder. Assigning to a filled slot overwrites it in place:
  // references handed out earlier then show the new folder's settings.
  slot = Loaded{assetsDir, settings};
  return slot->settings;
}

}  // namespace

// Absent keys keep their defaults. `out` is written only after the whole file has been read, so a
// failure leaves it untouched.
bool VehicleSettings::parse(const std::filesystem::path& file, VehicleSettings& out,
                            std::string& error) {
  VehicleSettings s;
  const auto read = [&](const eng::JsonValue& doc) {
    doc.object([&](eng::JsonObject& o) {
      if (auto v = o.optional("controllerType"))
        s.controllerType = v->oneOf({"mobile", "keyboard"}) == 0 ? ControllerType::Mobile
                                                                 : ControllerType::Keyboard;
      if (auto v = o.optional("interfaceType"))
        s.interfaceType =
            v->oneOf({"none", "dashboard"}) == 0 ? InterfaceType::None : InterfaceType::Dashboard;
      if (auto v = o.optional("tiltSteering")) s.tiltSteering = v->flag();
      if (auto v = o.optional("wheelSteering")) s.wheelSteering = v->flag();
      // A number beyond the float range (1e300) would become infinity and steer to NaN.
      if (auto v = o.optional("tiltSensitivity"))
        s.tiltSensitivity = v->decimal({0, eng::kFloatRange.max, true});
    });
  };
  if (!eng::readJsonFile(file, read, error)) return false;
  out = s;
  return true;
}

VehicleSettings& VehicleSettings::instance(const eng::Engine& engine) {
  return loadOnce(engine.assetsDir());
}

VehicleSettings& VehicleSettings::instance() {
  return loadOnce(eng::Engine::runAssetsDir());
}

// Destroys the stored settings, so references from instance() must not be used afterwards; the
// next instance() call reads the file again.
void VehicleSettings::reset() {
  loaded().reset();
}

}  // namespace vehiclekit
