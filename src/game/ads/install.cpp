#include "game/ads/install.h"

#include "game/ads/ads_manager.h"
#include "game/ads/debug_console.h"
#include "game/ads/video_ad_components.h"
#include "platform/engine.h"

namespace game::ads {

void registerComponents(eng::Registry& r) {
  r.add<AdsManager>("AdsManager");
  r.add<AdsInitializer>("AdsInitializer");
  r.add<RewardedAdsButton>("RewardedAdsButton");
  r.add<IntialiazeRewardedVideo>("IntialiazeRewardedVideo");
  r.add<InterstitialAdExample>("InterstitialAdExample");
  r.add<DebugConsole>("DebugConsole");
}

void install(eng::Engine& engine) {
  registerComponents(engine.registry());
  // Every scene controller reaches the ads object at once, so it exists before the first scene.
  ensureAdsManager(engine);
  installDebugConsole(engine);
}

}  // namespace game::ads
