/// The game as a fuzz target: the app's own set-up (every component type, clips, services, the ads
/// object) run headless over a private copy of the assets and a temporary data folder. One per
/// process, made on first use and kept for every input; reset() undoes what an input left behind.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine.h"

namespace app {
class GameApp;
}

namespace fuzz {

class FuzzGame {
 public:
  static FuzzGame& instance();

  eng::Engine& engine();
  /// The private assets folder: a copy of the shipped one that harnesses may add files to.
  const std::filesystem::path& assetsDir() const { return assetsDir_; }

  /// Loads `jsonText` as the scene `name` at once; false when the loader refused it.
  bool loadScene(const std::string& name, const std::string& jsonText);
  /// Runs `frames` frames of 1/60 s, each with pointer, axes and tilt taken from `input` (a frame
  /// after the input is used up gets neutral controls).
  void drive(int frames, FuzzedDataProvider& input);
  /// Back to the state after start-up: an empty scene, objects that survive loads destroyed except
  /// the game's own, time scale 1.
  void reset();

 private:
  FuzzGame();
  ~FuzzGame();
  std::filesystem::path assetsDir_;
  std::unique_ptr<app::GameApp> app_;
  std::size_t survivorsAtStart_ = 0;
};

}  // namespace fuzz
