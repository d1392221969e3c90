// A gameplay file: itself, shared/ and the game-facing API only.
#include "game/gameplay/level.h"

#include <btBulletDynamicsCommon.h>  // forbidden
#include <glm/vec3.hpp>
#include <vector>

#include "../vehicle/gear.h"       // forbidden
#include "engine/physics_world.h"  // forbidden
#include "game/ads/ads_manager.h"  // forbidden
#include "game/shared/scene_names.h"
#include "game/vehicle/gear.h"  // forbidden
#include "level_parts.h"        // forbidden
#include "platform/engine.h"
#include "platform/host/engine_host.h"  // forbidden
