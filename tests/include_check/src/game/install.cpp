// The game's entry sees each folder's install.h, and nothing else of the folders.
#include "game/install.h"

#include "game/gameplay/install.h"
#include "game/gameplay/level.h"  // forbidden
#include "game/shared/scene_names.h"
