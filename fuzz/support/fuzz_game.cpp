/*
 * Keeps one headless game alive across inputs and gives harnesses a load, drive and reset cycle
 * over it. The constructor starts the game on a private copy of the assets and counts the
 * persistent root objects. After a harness has loaded a scene and perhaps driven it, reset() uses
 * that count to tell the game's own objects from those the input added.
 */
#include "support/fuzz_game.h"

#include <cstdlib>
#include <vector>

#include "app/game_app.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"
#include "platform/time.h"
#include "support/harness_support.h"

namespace fs = std::filesystem;

namespace fuzz {

FuzzGame& FuzzGame::instance() {
  // Never destroyed: libFuzzer leaves through exit(), and a crash report must not run teardown.
  static FuzzGame* game = new FuzzGame();
  return *game;
}

FuzzGame::FuzzGame() {
  silenceLog();
  const fs::path root = makeWorkDir("game");
  assetsDir_ = root / "assets";
  fs::copy(fs::path(CL_SOURCE_DIR) / "assets", assetsDir_, fs::copy_options::recursive);

  app::Options options;
  options.headless = true;
  options.assetsDir = assetsDir_.string();
  options.dataDir = (root / "data").string();
  app_ = std::make_unique<app::GameApp>(options);
  // Counted after the game's constructor has returned, so the objects it installed fall within the
  // count and reset() keeps them.
  survivorsAtStart_ = engine().scenes().persistent().roots().size();
}

FuzzGame::~FuzzGame() = default;

eng::Engine& FuzzGame::engine() {
  return app_->engine();
}

bool FuzzGame::loadScene(const std::string& name, const std::string& jsonText) {
  engine().scenes().addSource(name, jsonText);
  return engine().scenes().loadImmediately(name);
}

void FuzzGame::drive(int frames, FuzzedDataProvider& input) {
  eng::Engine& e = engine();
  for (int i = 0; i < frames && !e.quitRequested(); ++i) {
    eng::EngineHost host(e);
    eng::InputWriter in = host.input();
    // Asked once per frame: input that runs out midway yields each range's minimum for the rest,
    // so Vertical would be -1, not 0.
    if (input.remaining_bytes() > 0) {
      // The ranges the window backend produces: axes clamped, the pointer anywhere near the screen.
      in.setAxis("Horizontal", input.ConsumeFloatingPointInRange(-1.f, 1.f));
      in.setAxis("Vertical", input.ConsumeFloatingPointInRange(-1.f, 1.f));
      in.setAxis("Handbrake", input.ConsumeFloatingPointInRange(0.f, 1.f));
      // Drawn in separate statements because argument evaluation order is unspecified, and the
      // same bytes must give the same frame.
      const float x = input.ConsumeFloatingPointInRange(-50.f, 1400.f);
      const float y = input.ConsumeFloatingPointInRange(-50.f, 800.f);
      in.setPointer({x, y}, input.ConsumeBool());
      in.setAcceleration({input.ConsumeFloatingPointInRange(-2.f, 2.f), -1.f, 0.f});
    } else {
      in.setAxis("Horizontal", 0.f);
      in.setAxis("Vertical", 0.f);
      in.setAxis("Handbrake", 0.f);
      in.setPointer(e.input().pointerPosition(), false);
    }
    host.frame(1.f / 60.f);
  }
}

void FuzzGame::reset() {
  eng::Engine& e = engine();
  eng::Scene& survivors = e.scenes().persistent();
  // Copied out first, so the loop does not walk the scene's own list while destroying. With a
  // count of 2 and five roots, the last three go.
  std::vector<eng::GameObject*> added(survivors.roots().begin() + survivorsAtStart_,
                                      survivors.roots().end());
  for (eng::GameObject* o : added) survivors.destroy(o);
  e.time().setTimeScale(1.f);
  loadScene("FuzzEmpty", R"({"objects": []})");
  eng::host(e).frame(1.f / 60.f);  // applies the destruction of the survivors
}

}  // namespace fuzz
