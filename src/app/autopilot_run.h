/// --autopilot: puts the game's autopilot on the loaded gameplay level and reports how it ended,
/// as one line once the ending has reached its panel (a completion has then paid and stored its
/// reward): "level N <result> <seconds> s reward <coins> hash <final transform hash>". Both
/// runtimes poll it after each frame; it lives as long as the run and owns nothing of the engine.
#pragma once

#include <functional>
#include <string>

#include "app/game_app.h"
#include "app/options.h"
#include "game/install.h"

namespace app {

class AutopilotRun {
 public:
  /// Starts the autopilot in the active scene; `level` is the one being played.
  AutopilotRun(GameApp& game, int level);
  /// True once the level's ending has reached its panel (or the autopilot gave up); prints the
  /// line the first time.
  bool poll();
  /// The level has ended (or the autopilot gave up), as of the last poll.
  bool ended() const { return ended_; }
  bool completed() const;
  const std::string& line() const { return line_; }

 private:
  GameApp& game_;
  int level_;
  std::function<game::AutopilotStatus()> status_;
  bool ended_ = false, completed_ = false;
  std::string line_;
};

/// stdout carries the one result line: info lines go quiet, errors still reach stderr. Once per
/// process; the quiet lasts until it ends.
void quietLogForAutopilot();

/// The headless autopilot run: frames until the ending has reached its panel, the completion's
/// second of real time counted in frame time like everything else; exit code 0 when the level
/// was completed, 3 otherwise.
int runAutopilotHeadless(GameApp& game, const Options& options);

}  // namespace app
