#include "app/game_app.h"

#include "audio/clip_synth.h"
#include "audio/openal_output.h"
#include "game/ads/ads_manager.h"
#include "game/game_components.h"
#include "game/gameplay/install.h"
#include "game/presentation/install.h"
#include "game/vehicle/vehicle_adaptations.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/remote_config.h"
#include "platform/vehicle.h"
#include "services/remote_config_client.h"
#include "services/unstarted_ad_networks.h"

namespace app {

GameApp::GameApp(const Options& options) : options_(options) {
  eng::EngineConfig config;
  config.assetsDir = options.assetsDir;
  config.dataDir = options.dataDir;
  config.headless = options.headless;
  engine_ = std::make_unique<eng::Engine>(config);
  eng::Engine& e = *engine_;
  if (options.memoryMB) e.device().setSystemMemoryMB(*options.memoryMB);

  vehiclekit::registerVehicleComponents(e.registry());
  game::registerGameComponents(e.registry());
  game::presentation::install(e);
  game::gameplay::install(e);
  game::installVehicleAdaptations(e);
  eng::installClips(e.audio());
  e.audio().setOutput(eng::makeOpenAlOutput(options.headless));

  std::string remoteSource = options.remoteConfig.empty()
                                 ? (e.assetsDir() / "remote-config.json").string()
                                 : options.remoteConfig;
  e.services().provide<eng::RemoteConfig>(
      std::make_shared<eng::RemoteConfigClient>(remoteSource, e.config().dataDir, e.mainThread()));
  eng::provideUnstartedAdNetworks(e.services());
  // Every scene controller reaches the ads object at once, so it exists before the first scene.
  game::ensureAdsManager(e);
}

GameApp::~GameApp() {
  // Services hand completions to the engine's queue: they go before the engine does.
  engine_->services().clear();
  engine_.reset();
}

bool GameApp::loadFirstScene() {
  std::string scene = options_.scene;
  const bool playsLevel = options_.level || options_.car || options_.autopilot;
  if (scene.empty()) scene = playsLevel ? kGamePlayScene : kFirstScene;
  game::gameplay::chooseLevel(*engine_, options_.level, options_.car);
  return engine_->scenes().loadImmediately(scene);
}

}  // namespace app
