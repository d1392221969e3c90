#include "platform/vehicle.h"
#include "platform/vehicle_controls.h"

namespace vehiclekit {

void registerVehicleComponents(eng::Registry& registry) {
  if (registry.find("VehicleController")) return;  // app and harness set-ups may both ask
  registry.add<VehicleController>("VehicleController");
  registry.add<VehicleWheel>("VehicleWheel");
  registry.add<VehicleSounds>("VehicleSounds");
  registry.add<ChaseCamera>("ChaseCamera");
  registerVehicleUiComponents(registry);
}

}  // namespace vehiclekit
