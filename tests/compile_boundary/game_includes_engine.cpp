// Compiled with the game's flags: the engine's internals are not on its include path.
#include "engine/physics_world.h"
