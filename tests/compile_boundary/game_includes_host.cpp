// Compiled with the game's flags: the host side of the platform is not on its include path.
#include "platform/host/engine_host.h"
