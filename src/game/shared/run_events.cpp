/*
 * Keeps one set of listeners in the engine's services and calls the matching one at each
 * announcement; without a set, an announcement does nothing.
 */
#include "game/shared/run_events.h"

#include <memory>

#include "platform/engine.h"

namespace game {

void setRunEvents(eng::Engine& engine, RunEvents events) {
  engine.services().provide<RunEvents>(std::make_shared<RunEvents>(std::move(events)));
}

void announceLevelStart(eng::Engine& engine) {
  // An empty std::function throws when called, so the member is tested as well as the set.
  if (RunEvents* e = engine.services().get<RunEvents>(); e && e->levelStarted) e->levelStarted();
}

void announceLevelEnd(eng::Engine& engine) {
  if (RunEvents* e = engine.services().get<RunEvents>(); e && e->levelEnded) e->levelEnded();
}

void announceGearRequest(eng::Engine& engine, int gear) {
  if (RunEvents* e = engine.services().get<RunEvents>(); e && e->gearRequested)
    e->gearRequested(gear);
}

}  // namespace game
