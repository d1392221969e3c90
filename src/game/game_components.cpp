/*
 * Maps scene-file names to component types, one registry entry per type. The strings include the
 * namespace where the class has one and must match the scene files exactly, so renaming a class in
 * code should leave its string unchanged.
 */
#include "game/game_components.h"

#include "game/gameplay/dashboard_inputs.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_triggers.h"
#include "game/gameplay/timer.h"
#include "game/vehicle/ui_dashboard_button.h"
#include "platform/reflect.h"

namespace game {

void registerGameComponents(eng::Registry& registry) {
  registry.add<Managers::GameManager>("Managers::GameManager");
  registry.add<Managers::Timer>("Managers::Timer");
  registry.add<CheckCompletion>("CheckCompletion");
  registry.add<Failed>("Failed");
  registry.add<Orlu::EventHandler>("Orlu::EventHandler");
  registry.add<CoinCollecter>("CoinCollecter");
  registry.add<AiLvl3>("AiLvl3");
  registry.add<MoveAi>("MoveAi");
  registry.add<UIDashboardButton>("UIDashboardButton");
  registry.add<DashboardInputs>("DashboardInputs");
}

}  // namespace game
