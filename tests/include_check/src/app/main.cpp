// The app: the whole platform and the game's one entry.
#include "app/options.h"
#include "game/gameplay/level.h"  // forbidden
#include "game/install.h"
#include "platform/host/window.h"
#include "render/gl_renderer.h"  // forbidden
