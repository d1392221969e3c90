/// Loads scenes by name from `<assets>/scenes/<name>.json` (or from sources registered in code).
/// A load requested during a frame replaces the active scene at the end of that frame; a
/// background load reads and parses on a worker thread and reports progress and done. The newest
/// request wins: an earlier background load still under way ends as failed. A scene
/// that fails to load leaves the current one running and logs why.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace eng {

class Engine;
class Scene;

/// Progress of a load. Shared between the requester and the engine.
class SceneLoad {
 public:
  float progress() const { return progress_.load(); }  ///< 0..0.9 while reading, 1 when active
  bool isDone() const { return done_.load(); }
  bool failed() const { return failed_.load(); }
  const std::string& sceneName() const { return name_; }

 private:
  friend class SceneManager;
  std::string name_;
  std::atomic<float> progress_{0.f};
  std::atomic<bool> done_{false};
  std::atomic<bool> failed_{false};
};

/// Builds a scene's document in code, at each load of that name, in place of reading its file: for
/// scenes assembled from several files or shaped by the game's state. It runs on the main thread
/// when the load is asked for (also for a background load). False, with `error` set, refuses it.
using SceneGenerator = std::function<bool(nlohmann::json& doc, std::string& error)>;

class SceneManager {
 public:
  explicit SceneManager(Engine& engine);
  ~SceneManager();

  /// Replaces the active scene at the end of this frame. The handle is done then, failed when the
  /// scene could not load; a later load asked for in the same frame ends this one as failed.
  std::shared_ptr<SceneLoad> load(const std::string& name);
  std::shared_ptr<SceneLoad> loadAsync(const std::string& name);
  /// Loads now, outside any frame (start-up, tests). False, with a logged error, on bad data.
  /// Called during a frame it logs an error and behaves as load().
  bool loadImmediately(const std::string& name);

  /// A scene defined in code or by a test, used in place of a file of the same name. It replaces
  /// an earlier source or generator of that name.
  void addSource(const std::string& name, std::string jsonText);
  /// A scene whose document `generator` builds at each load; it replaces an earlier source or
  /// generator of that name.
  void addGenerator(const std::string& name, SceneGenerator generator);
  std::filesystem::path sceneFile(const std::string& name) const;

  Scene& active() const { return *active_; }
  Scene& persistent() const { return *persistent_; }

 private:
  friend class Engine;
  /// Called by the frame function after late update.
  void applyPendingLoads();
  /// Engine shutdown: runs the teardown hooks of both scenes while the engine is still whole.
  void unloadAll();

  struct Pending;
  bool loadNow(const std::string& name);
  bool activate(const std::string& name, const std::string& jsonText, const std::string& origin);
  bool replaceActive(const std::string& name, const nlohmann::json& doc, const std::string& origin);
  std::optional<std::string> readSource(const std::string& name, std::string& origin,
                                        std::string& error) const;

  Engine& engine_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  std::map<std::string, std::string> sources_;
  std::map<std::string, SceneGenerator> generators_;
  void supersedePendingLoad();

  std::shared_ptr<SceneLoad> pending_;  ///< the load() to apply at the end of this frame
  std::vector<std::unique_ptr<Pending>> async_;
};

}  // namespace eng
