// curbline: the game. Chooses the window or the headless runtime from the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/headless_runtime.h"
#include "app/options.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  app::ParseResult parsed = app::parseOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "curbline: %s\n", parsed.error.c_str());
    return 2;
  }
  const app::Options& options = parsed.options;
  if (options.help) {
    std::fputs(app::usage().c_str(), stdout);
    return 0;
  }
  app::GameApp game(options);
  if (!game.loadFirstScene()) return 1;
  return app::runHeadless(game, options);
}
