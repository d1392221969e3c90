/// The engine as game code sees it: one instance per run (tests may make several, one after
/// another). It owns the clocks, input, device facts, quality state, preferences, the component
/// registry, the scenes, the audio model and the service table. The host runs its frames through
/// EngineHost (platform/host/engine_host.h). Main thread only, except mainThread().post(), which
/// any thread may call.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/device.h"
#include "platform/input.h"
#include "platform/main_thread_queue.h"
#include "platform/quality.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"
#include "platform/services.h"
#include "platform/time.h"

namespace eng {

class PreferencesStore;
class Audio;
class RenderOutput;

struct EngineConfig {
  std::filesystem::path assetsDir;  ///< empty: found by findAssetsDir (platform/asset_folder.h)
  std::filesystem::path dataDir;    ///< empty: the user's data directory
  bool headless = true;
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Time& time() { return time_; }
  Input& input() { return input_; }
  Device& device() { return device_; }
  QualitySettings& quality() { return quality_; }
  MainThreadQueue& mainThread() { return mainThread_; }
  PreferencesStore& prefs() { return *prefs_; }
  Registry& registry() { return registry_; }
  SceneManager& scenes() { return *scenes_; }
  Scene& scene() { return scenes_->active(); }
  Audio& audio() { return *audio_; }
  Services& services() { return services_; }
  const EngineConfig& config() const { return config_; }
  const std::filesystem::path& assetsDir() const { return config_.assetsDir; }
  /// The assets folder of the engine made last in this process, for code with no engine at hand;
  /// before the first engine, the one findAssetsDir finds without --assets.
  static std::filesystem::path runAssetsDir();

  /// True while frame() runs (hooks, passes and end-of-frame work).
  bool inFrame() const { return inFrame_; }

  void quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  /// Opens an http or https address with the host's opener (only logged without one); any other
  /// address is refused with a "URL:" error line.
  void openUrl(const std::string& url);

  /// The objects of the active scene and of the surviving scene, in that order.
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const;

 private:
  friend class EngineHost;
  void frame(float unscaledDelta);

  EngineConfig config_;
  Time time_;
  Input input_;
  Device device_;
  QualitySettings quality_;
  MainThreadQueue mainThread_;
  Registry registry_;
  Services services_;
  std::unique_ptr<PreferencesStore> prefs_;
  std::unique_ptr<Audio> audio_;
  std::unique_ptr<SceneManager> scenes_;
  std::function<void(const std::string&)> urlOpener_;
  RenderOutput* renderOutput_ = nullptr;
  std::function<void()> stepObserver_;
  std::function<void()> frameObserver_;
  bool quitRequested_ = false;
  bool inFrame_ = false;
};

template <class T>
T* Engine::findObjectOfType(bool includeInactive) const {
  if (T* t = scenes_->active().findObjectOfType<T>(includeInactive)) return t;
  return scenes_->persistent().findObjectOfType<T>(includeInactive);
}

template <class T>
std::vector<T*> Engine::findObjectsOfType(bool includeInactive) const {
  auto out = scenes_->active().findObjectsOfType<T>(includeInactive);
  auto more = scenes_->persistent().findObjectsOfType<T>(includeInactive);
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

}  // namespace eng
