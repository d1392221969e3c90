#include "game/gameplay/install.h"

#include "game/gameplay/autopilot.h"
#include "game/gameplay/level_data.h"
#include "game/gameplay/level_format.h"
#include "game/gameplay/level_hud.h"
#include "game/shared/pref_keys.h"
#include "platform/engine.h"
#include "platform/preferences.h"
#include "platform/reflect.h"
#include "platform/scene_manager.h"

namespace game::gameplay {

void registerComponents(eng::Registry& registry) {
  registry.add<LevelData>("LevelData");
  registry.add<Autopilot>("Autopilot");
  registry.add<LevelBanner>("LevelBanner");
  registry.add<LevelSummary>("LevelSummary");
}

void install(eng::Engine& engine) {
  registerComponents(engine.registry());
  const char* scene = "GamePlay";
  // The level and vehicle the controller will switch on are the stored ones, read as the load is
  // asked for.
  engine.scenes().addGenerator(
      scene, [&engine, file = engine.scenes().sceneFile(scene)](nlohmann::json& doc,
                                                                 std::string& error) {
        return levels::composeScene(engine.assetsDir(), file,
                                    engine.prefs().getInt(keys::kCurrentLevel),
                                    engine.prefs().getInt(keys::kPlayerCarSelected), doc, error);
      });
}

void chooseLevel(eng::Engine& engine, std::optional<int> level, std::optional<int> car) {
  if (level) engine.prefs().setInt(keys::kCurrentLevel, *level);
  if (car) engine.prefs().setInt(keys::kPlayerCarSelected, *car);
}

}  // namespace game::gameplay
