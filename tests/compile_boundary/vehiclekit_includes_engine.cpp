// Compiled with the vehicle package's flags: Bullet's world comes through physics_access.h only.
#include "engine/physics_world.h"
