/// What a run recorder hears of the gameplay scene: the level's start (its controller's first
/// frame, the vehicle placed), its ending (completion or failure, as it begins) and each gear
/// request on the gear button (0 drive, 1 reverse, 2 park: a press, the pause panel's resume or the
/// autopilot), before the button applies it. One set of listeners per engine, kept in its services;
/// every member may be empty. Main thread.
#pragma once

#include <functional>

namespace eng {
class Engine;
}

namespace game {

struct RunEvents {
  std::function<void()> levelStarted;
  std::function<void()> levelEnded;
  std::function<void(int gear)> gearRequested;
};

/// Replaces the engine's listeners.
void setRunEvents(eng::Engine& engine, RunEvents events);

void announceLevelStart(eng::Engine& engine);
void announceLevelEnd(eng::Engine& engine);
void announceGearRequest(eng::Engine& engine, int gear);

}  // namespace game
