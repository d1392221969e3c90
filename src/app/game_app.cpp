#include "app/game_app.h"

#include "game/install.h"
#include "platform/asset_folder.h"
#include "platform/audio.h"
#include "platform/host/audio_backends.h"
#include "platform/host/engine_host.h"
#include "platform/host/service_backends.h"
#include "platform/host/url_opener.h"
#include "platform/log.h"
#include "platform/remote_config.h"
#include "platform/settings.h"
#include "platform/vehicle.h"

namespace app {

GameApp::GameApp(const Options& options) : options_(options) {
  const eng::AssetsSearch assets = eng::findAssetsDir(options.assetsDir);
  eng::EngineConfig config;
  config.assetsDir = assets.dir;
  config.dataDir = options.dataDir;
  config.headless = options.headless;
  engine_ = std::make_unique<eng::Engine>(config);
  eng::Engine& e = *engine_;
  recorder_ = std::make_unique<RunRecorder>(e);
  if (!assets.error.empty()) {
    failure_ = assets.error;
    eng::Log::error(failure_);
    return;
  }
  eng::EngineHost host(e);
  if (options.memoryMB) host.device().setSystemMemoryMB(*options.memoryMB);
  eng::SettingsResult settings =
      eng::loadSettings(e.assetsDir(), e.config().dataDir, eng::serviceIdForms());
  if (!settings.settings) {
    // Without its ids and keys the game cannot start its services: nothing loads.
    failure_ = settings.error;
    eng::Log::error(failure_);
    return;
  }
  e.services().provide<eng::Settings>(std::make_shared<eng::Settings>(*settings.settings));
  if (!settings.settings->urlOpener.empty())
    host.setUrlOpener(eng::makeUrlOpener(settings.settings->urlOpener));

  vehiclekit::registerVehicleComponents(e.registry());
  if (!eng::installClips(
          e.audio(), e.assetsDir(),
          options.headless ? eng::MusicSynthesis::OnFirstUse : eng::MusicSynthesis::Background)) {
    // The scenes name their sounds: without the catalog none of them loads.
    failure_ = "AUDIO: the clip catalog was refused (see the line above)";
    return;
  }
  // Headless runs hear nothing: the silent output costs nothing, where OpenAL would still mix
  // every playing voice on a thread of its own.
  host.setAudioOutput(options.headless ? eng::makeNullOutput() : eng::makeOpenAlOutput());

  std::string remoteSource = options.remoteConfig.empty()
                                 ? (e.assetsDir() / "remote-config.json").string()
                                 : options.remoteConfig;
  e.services().provide<eng::RemoteConfig>(
      eng::makeRemoteConfigClient(remoteSource, e.config().dataDir, e.mainThread()));
  eng::provideSandboxServices(e, *settings.settings);
  // The game's long-lived objects reach the services as they are made.
  game::install(e);
  if (options.replayFile.empty()) {
    store_ = std::make_unique<ReplayStore>(e.config().dataDir / "replays");
    recorder_->setListener([store = store_.get()](const Replay& run) { store->save(run); });
  }
}

GameApp::~GameApp() {
  recorder_.reset();
  // Services hand completions to the engine's queue: they go before the engine does.
  engine_->services().clear();
  engine_.reset();
}

bool GameApp::loadFirstScene() {
  if (!failure_.empty()) return false;
  std::string scene = options_.scene;
  const bool playsLevel = options_.level || options_.car || options_.autopilot;
  if (scene.empty()) scene = playsLevel ? game::gameplayScene() : game::firstScene();
  game::chooseLevel(*engine_, options_.level, options_.car);
  return engine_->scenes().loadImmediately(scene);
}

}  // namespace app
