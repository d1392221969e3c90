// The vehicle package: Bullet, and the engine's physics through its one access header.
#include <btBulletDynamicsCommon.h>

#include "engine/physics_world.h"       // forbidden
#include "platform/host/engine_host.h"  // forbidden
#include "platform/host/physics_access.h"
#include "platform/vehicle.h"
#include "vehiclekit/wheel.h"
