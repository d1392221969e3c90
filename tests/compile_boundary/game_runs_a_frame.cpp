// Compiled with the game's flags: the frame function belongs to the host.
#include "platform/engine.h"

void probe(eng::Engine& engine) {
  engine.frame(0.02f);
}
