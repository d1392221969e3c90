/// Builds a ready-to-run engine for the game from the command-line options: component types,
/// synthesized clips, services and the long-lived objects, then the first scene. Every level
/// played is recorded, and saved to the replays folder unless the run is itself a replay. Shared
/// by the window and headless runtimes and by the app tests.
#pragma once

#include <memory>
#include <string>

#include "app/options.h"
#include "app/replay_store.h"
#include "app/run_recorder.h"
#include "platform/engine.h"

namespace app {

class GameApp {
 public:
  explicit GameApp(const Options& options);
  ~GameApp();

  eng::Engine& engine() { return *engine_; }
  /// Loads --scene or the first scene; false (with the reason logged) when it cannot load, or
  /// when the game could not be set up.
  bool loadFirstScene();
  /// Why the game could not be set up (no assets folder, bad settings); empty when it was.
  const std::string& failure() const { return failure_; }
  /// Records the levels played; a replay plays through it.
  RunRecorder& recorder() { return *recorder_; }

 private:
  Options options_;
  std::unique_ptr<eng::Engine> engine_;
  std::unique_ptr<RunRecorder> recorder_;
  std::unique_ptr<ReplayStore> store_;
  std::string failure_;
};

}  // namespace app
