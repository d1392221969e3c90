#include "platform/engine.h"

#include <unistd.h>
#include <cstdlib>

#include "engine/builtin_components.h"
#include "platform/audio.h"
#include "platform/host/audio_output.h"
#include "platform/host/engine_host.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/web_address.h"

namespace eng {
namespace {

std::filesystem::path executableDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

// The command line wins, then CURBLINE_ASSETS, then an assets folder beside or above the binary,
// then the source tree the binary was built from.
std::filesystem::path findAssets(const std::filesystem::path& given) {
  if (!given.empty()) return given;
  if (const char* env = std::getenv("CURBLINE_ASSETS"); env && *env) return env;
  std::error_code ec;
  for (auto dir = executableDir(); !dir.empty(); dir = dir.parent_path()) {
    if (std::filesystem::is_directory(dir / "assets" / "scenes", ec)) return dir / "assets";
    if (dir == dir.parent_path()) break;
  }
  return std::filesystem::path(CL_SOURCE_DIR) / "assets";
}

}  // namespace

Engine::Engine(EngineConfig config) : config_(std::move(config)) {
  config_.assetsDir = findAssets(config_.assetsDir);
  if (config_.dataDir.empty()) config_.dataDir = PreferencesStore::defaultDataDir();
  prefs_ = PreferencesStore::open(config_.dataDir);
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
