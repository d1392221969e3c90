/// Builds scene objects from scene and prefab documents (format: docs/scene-format.md). All
/// objects and fields are built first with the lifecycle held back; only when everything resolved
/// do creation and enable run. On any error nothing is left behind and the error names the file,
/// the object and the field.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace eng {

class Engine;
class GameObject;
class Scene;

class SceneLoader {
 public:
  SceneLoader(Engine& engine, Scene& target) : engine_(engine), scene_(target) {}

  /// Builds every object of `doc` into the (empty) target scene, without running hooks.
  bool build(const nlohmann::json& doc, const std::string& origin, std::string& error);
  /// Runs creation and enable for what build() made, and applies survive-load marks.
  void activate();

  /// Instantiates assets/prefabs/<name>.json under `parent` (a root when null) and activates it.
  /// Returns null, with `error` set, when the prefab is missing or invalid.
  GameObject* instantiatePrefab(const std::string& name, GameObject* parent, std::string& error);
  /// The same for one object entry of the scene format (a prefab with overlays, or a plain
  /// object); `origin` names it in errors.
  GameObject* instantiate(const nlohmann::json& entry, GameObject* parent,
                          const std::string& origin, std::string& error);

  /// Reads and parses a JSON file; false with a readable error on failure.
  static bool readJson(const std::string& path, nlohmann::json& out, std::string& error);
  /// `quoteInput` false keeps the bytes the parser last read out of `error` (a settings file
  /// holds keys and ids).
  static bool parseJson(const std::string& text, const std::string& origin, nlohmann::json& out,
                        std::string& error, bool quoteInput = true);

 private:
  Engine& engine_;
  Scene& scene_;
  std::vector<GameObject*> builtRoots_;
  std::vector<GameObject*> survivors_;
};

}  // namespace eng
