/*
 * Adds the garage's component types to the engine's registry, each under a string name.
 */
#include "game/garage/install.h"

#include "game/garage/active_switch.h"
#include "game/garage/cam_train_sel.h"
#include "game/garage/car_selection.h"
#include "game/garage/rail_track.h"
#include "game/garage/showcase_ride.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace game::garage {

void registerComponents(eng::Registry& registry) {
  // These strings are what scene files refer to, so a class can be renamed freely but its string
  // cannot change without changing the scenes too.
  registry.add<CarSelection>("CarSelection");
  registry.add<CamTrainSel>("CamTrainSel");
  registry.add<RailTrack>("RailTrack");
  registry.add<ActiveSwitch>("ActiveSwitch");
  registry.add<ShowcaseRide>("ShowcaseRide");
}

void install(eng::Engine& engine) {
  registerComponents(engine.registry());
}

}  // namespace game::garage
