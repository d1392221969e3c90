/// The headless loop: the same frame function with null backends and a fixed frame time, as fast
/// as the CPU allows, so the same binary, scene and input give the same result.
#pragma once

#include "app/game_app.h"

namespace app {

/// Runs until --seconds of game time have passed (or the game quits); returns the exit code.
int runHeadless(GameApp& game, const Options& options);

}  // namespace app
