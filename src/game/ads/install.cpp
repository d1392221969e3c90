#include "game/ads/install.h"

#include "game/ads/ads_manager.h"
#include "game/ads/debug_console.h"
#include "game/ads/video_ad_components.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace game::ads {

void registerComponents(eng::Registry& registry) {
  registry.add<AdsManager>("AdsManager");
  registry.add<AdsInitializer>("AdsInitializer");
  registry.add<RewardedAdsButton>("RewardedAdsButton");
  registry.add<IntialiazeRewardedVideo>("IntialiazeRewardedVideo");
  registry.add<InterstitialAdExample>("InterstitialAdExample");
  registry.add<DebugConsole>("DebugConsole");
}

void install(eng::Engine& engine) {
  registerComponents(engine.registry());
  // The first scene's own manager wins; the fallback serves runs that start without one.
  prepareFallbackAdsManager(engine);
  installDebugConsole(engine);
}

}  // namespace game::ads
