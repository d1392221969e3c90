/// Engine-internal: the components each frame pass visits in one scene, in pass order (creation
/// order, then component order), rebuilt when the scene's objects or components change. Entries
/// stay valid until the end of the frame, since destruction is deferred to it.
#pragma once

#include <cstdint>
#include <vector>

namespace eng {

class Component;
class Scene;

enum class Pass { Start, FixedUpdate, Update, Routines, LateUpdate };

class ScenePasses {
 public:
  /// An object or component was added, removed or moved between scenes.
  void structureChanged();
  /// The stamp of the newest such change in any scene (Scene::structureStamp).
  static std::uint64_t latestStamp();
  /// A component that had no routine started one.
  void routineStarted() { routinesStale_ = true; }

  /// The candidates of `pass`, brought up to date first. Nothing changes the list until the
  /// pass calls `finish`, so the pass may iterate it while hooks change the scene.
  const std::vector<Component*>& begin(Scene& scene, Pass pass);
  /// Drops the entries the pass found to have nothing more to do (started, no routines left,
  /// only the base hook).
  void finish(Pass pass);

 private:
  struct List {
    std::vector<Component*> items;
    std::uint64_t builtAt = ~std::uint64_t{0};
  };
  List& at(Pass pass) { return lists_[static_cast<int>(pass)]; }
  void rebuild(Scene& scene, Pass pass, List& list);

  List lists_[5];
  std::uint64_t structure_ = 0;
  bool routinesStale_ = true;
};

}  // namespace eng
