#include "platform/engine.h"

#include "engine/builtin_components.h"
#include "platform/asset_folder.h"
#include "platform/audio.h"
#include "platform/host/audio_output.h"
#include "platform/host/engine_host.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/web_address.h"

namespace eng {
namespace {

// The folder of the engine made last: code without an engine at hand reads the run's assets too.
std::filesystem::path& lastAssetsDir() {
  static std::filesystem::path dir;
  return dir;
}

}  // namespace

Engine::Engine(EngineConfig config) : config_(std::move(config)) {
  config_.assetsDir = findAssetsDir(config_.assetsDir).dir;
  lastAssetsDir() = config_.assetsDir;
  if (config_.dataDir.empty()) config_.dataDir = PreferencesStore::defaultDataDir();
  prefs_ = PreferencesStore::open(config_.dataDir);
  input_.bindings_.load(config_.assetsDir / "input-bindings.json", *prefs_);
  audio_ = std::make_unique<Audio>();
  registerBuiltinComponents(registry_);
  scenes_ = std::make_unique<SceneManager>(*this);
}

Engine::~Engine() {
  // Components may still use the scenes, audio, prefs and services while they are destroyed.
  scenes_->unloadAll();
  scenes_.reset();
  prefs_->commit();
}

std::filesystem::path Engine::runAssetsDir() {
  return lastAssetsDir().empty() ? findAssetsDir({}).dir : lastAssetsDir();
}

void EngineHost::setAudioOutput(std::unique_ptr<AudioOutput> output) {
  engine_.audio().setOutput(std::move(output));
}

// The address may come from a settings file a user edits: only http and https reach the opener.
void Engine::openUrl(const std::string& url) {
  if (!isWebAddress(url)) {
    std::string shown = url.substr(0, 200);
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';  // one log line, always
    Log::error("URL: refused to open \"" + shown + "\": only http and https addresses are opened");
    return;
  }
  Log::info("open url: " + url);
  if (urlOpener_) urlOpener_(url);
}

}  // namespace eng
