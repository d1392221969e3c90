#include "game/gameplay/install.h"

#include "game/gameplay/level_data.h"
#include "game/gameplay/level_format.h"
#include "platform/engine.h"
#include "platform/reflect.h"
#include "platform/scene_manager.h"

namespace game::gameplay {

void registerComponents(eng::Registry& registry) {
  registry.add<LevelData>("LevelData");
}

void install(eng::Engine& engine) {
  registerComponents(engine.registry());
  const char* scene = "GamePlay";
  engine.scenes().addGenerator(
      scene, [assets = engine.assetsDir(), file = engine.scenes().sceneFile(scene)](
                 nlohmann::json& doc, std::string& error) {
        return levels::composeScene(assets, file, doc, error);
      });
}

}  // namespace game::gameplay
