#include "game/ads/install.h"

#include "game/ads/ads_manager.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace game::ads {

void registerComponents(eng::Registry& registry) {
  registry.add<AdsManager>("AdsManager");
}

void install(eng::Engine& engine) {
  registerComponents(engine.registry());
  // Every scene controller reaches the ads object at once, so it exists before the first scene.
  ensureAdsManager(engine);
}

}  // namespace game::ads
