/*
 * Makes the dashboard button known to the registry by its scene-file name, then installs the
 * vehicle adaptations on the same engine.
 */
#include "game/vehicle/install.h"

#include "game/vehicle/ui_dashboard_button.h"
#include "game/vehicle/vehicle_adaptations.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace game::vehicle {

void registerComponents(eng::Registry& registry) {
  registry.add<UIDashboardButton>("UIDashboardButton");
}

void install(eng::Engine& engine) {
  registerComponents(engine.registry());
  installVehicleAdaptations(engine);
}

}  // namespace game::vehicle
