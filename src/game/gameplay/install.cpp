#include "game/gameplay/install.h"

#include "game/gameplay/dashboard_inputs.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_triggers.h"
#include "game/gameplay/timer.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace game::gameplay {

void registerComponents(eng::Registry& registry) {
  registry.add<Managers::GameManager>("Managers::GameManager");
  registry.add<Managers::Timer>("Managers::Timer");
  registry.add<CheckCompletion>("CheckCompletion");
  registry.add<Failed>("Failed");
  registry.add<Orlu::EventHandler>("Orlu::EventHandler");
  registry.add<CoinCollecter>("CoinCollecter");
  registry.add<AiLvl3>("AiLvl3");
  registry.add<MoveAi>("MoveAi");
  registry.add<DashboardInputs>("DashboardInputs");
}

void install(eng::Engine& engine) {
  registerComponents(engine.registry());
}

}  // namespace game::gameplay
