/*
 * Connects the app to the game's folders. One table holds each folder's registration and install
 * functions, and both install and registerComponents walk it in the same order. The remaining
 * functions forward to the gameplay and presentation folders or hand out scene names, and where a
 * folder reports in its own terms they repack the answer into the app's types, PlayedLevel and
 * AutopilotStatus.
 */
#include "game/install.h"

#include "game/ads/install.h"
#include "game/gameplay/install.h"
#include "game/garage/install.h"
#include "game/menus/install.h"
#include "game/presentation/install.h"
#include "game/shared/first_start.h"
#include "game/shared/run_events.h"
#include "game/shared/scene_names.h"
#include "game/vehicle/install.h"
#include "platform/engine.h"

namespace game {
namespace {

struct Folder {
  void (*registerComponents)(eng::Registry&);
  void (*install)(eng::Engine&);
};

// Each folder's install registers its components first, then creates what it needs.
constexpr Folder kFolders[] = {
    {gameplay::registerComponents, gameplay::install},
    {presentation::registerComponents, presentation::install},
    {vehicle::registerComponents, vehicle::install},
    {ads::registerComponents, ads::install},
    {garage::registerComponents, garage::install},
    {menus::registerComponents, menus::install},
};

}  // namespace

const char* firstScene() {
  return scenes::kSplash;
}

// The first-start defaults go in before any folder's install runs, so an install that reads
// preferences finds them already applied.
void install(eng::Engine& engine) {
  applyFirstStartDefaults(engine.prefs());
  for (const Folder& folder : kFolders) folder.install(engine);
}

void registerComponents(eng::Registry& registry) {
  for (const Folder& folder : kFolders) folder.registerComponents(registry);
}

const char* gameplayScene() {
  return scenes::kGamePlay;
}

void chooseLevel(eng::Engine& engine, std::optional<int> level, std::optional<int> car) {
  gameplay::chooseLevel(engine, level, car);
}

bool selectView(eng::Engine& engine, int view) {
  return presentation::selectView(engine, view);
}

// Gameplay fills the fields of `played` in place, and its false becomes an empty optional. It is
// not handed `settled` and `reward`, so these stay false and 0 here.
std::optional<PlayedLevel> playedLevel(eng::Engine& engine) {
  PlayedLevel played;
  if (!gameplay::playedLevel(engine, played.level, played.car, played.status.result,
                             played.status.seconds, played.vehicle))
    return std::nullopt;
  return played;
}

void listenToRuns(eng::Engine& engine, std::function<void()> started, std::function<void()> ended,
                  std::function<void(int gear)> gearRequested) {
  setRunEvents(engine, {std::move(started), std::move(ended), std::move(gearRequested)});
}

bool requestGear(eng::Engine& engine, int gear) {
  return gameplay::requestGear(engine, gear);
}

std::function<AutopilotStatus()> startAutopilot(eng::Engine& engine) {
  auto read = gameplay::startAutopilot(engine);
  // The lambda keeps its own copy of `read`, so it outlives this call, and each call of it takes a
  // fresh reading.
  return [read] {
    gameplay::PilotReading r = read();
    return AutopilotStatus{std::move(r.result), r.seconds, r.settled, r.reward};
  };
}

}  // namespace game
