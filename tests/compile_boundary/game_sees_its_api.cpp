// Compiled with the game's flags: the game-facing API and the game's own headers are there.
#include "game/shared/gameplay_roles.h"
#include "platform/engine.h"
#include "platform/vehicle.h"

void probe(eng::Engine& engine) {
  engine.scenes().load("MainMenu");
}
