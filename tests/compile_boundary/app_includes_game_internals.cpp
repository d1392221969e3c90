// Compiled with the app's flags: of the game, only game/install.h is there.
#include "game/gameplay/game_manager.h"
