/// Test harness: an engine in a fresh temporary data folder with the log captured, driven frame
/// by frame. Load a scene from a file or from JSON text, step frames, call a component operation
/// by object path, read log lines and preferences. One harness per test; not thread-safe.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/preferences.h"
#include "support/temp_dir.h"

namespace test {

struct HarnessOptions {
  /// Runs after the engine exists and before any scene loads: register components, install
  /// clips, provide services, set device facts.
  std::function<void(eng::Engine&)> setup;
  std::filesystem::path assetsDir;  ///< empty: the repository's assets
  float frameDt = 0.02f;
};

class Harness {
 public:
  explicit Harness(HarnessOptions options = {});
  ~Harness();

  eng::Engine& engine() { return *engine_; }
  /// The host's side of the engine: frames, input writes, device overrides, outputs.
  eng::EngineHost host() { return eng::EngineHost(*engine_); }
  eng::Scene& scene() { return engine_->scene(); }
  eng::PreferencesStore& prefs() { return engine_->prefs(); }
  eng::LogCapture& log() { return log_; }
  const std::filesystem::path& dataDir() const { return dataDir_.path(); }

  /// Loads a scene by name (assets/scenes/<name>.json or a source added with addScene).
  bool load(const std::string& name);
  /// Loads JSON text as a scene called `name`.
  bool loadJson(const std::string& name, const std::string& jsonText);

  void step(int frames = 1);
  void stepSeconds(float seconds);
  /// Steps until `done` returns true or `maxFrames` pass; returns whether it became true.
  bool stepUntil(const std::function<bool()>& done, int maxFrames = 10000);

  eng::GameObject* object(const std::string& path) const;
  template <class T>
  T* component(const std::string& path) const {
    eng::GameObject* o = object(path);
    return o ? o->getComponent<T>() : nullptr;
  }
  /// Calls a registered operation of the component of type `typeName` on the object at `path`
  /// (inactive objects included). False when the object, component or operation is missing or
  /// the argument does not fit.
  bool call(const std::string& path, const std::string& typeName, const std::string& op,
            eng::OpArg arg = {});
  /// Fires the click of the Button or Toggle at `path` (honouring active and interactable).
  bool click(const std::string& path);
  /// Clicks through the pointer path at the centre of the widget's screen rectangle: pointer
  /// down for one frame, up the next. Covered widgets do not get the click.
  void tap(const std::string& path);

 private:
  TempDir dataDir_;  ///< declared first, so it outlives the engine
  eng::LogCapture log_;
  float frameDt_;
  std::unique_ptr<eng::Engine> engine_;
};

/// Finds an object by path from the roots of `scene`, inactive objects included.
eng::GameObject* findAnyObject(eng::Scene& scene, const std::string& path);

}  // namespace test
