// The game-facing API: no host header, no wrapped library.
#pragma once

#include <SDL.h>  // forbidden
#include <string>

#include "platform/host/engine_host.h"  // forbidden
#include "platform/time.h"
