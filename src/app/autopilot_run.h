/// --autopilot: puts the game's autopilot on the loaded gameplay level and reports how it ended,
/// as one line: "level N <result> <seconds> s hash <final transform hash>". Both runtimes poll it
/// after each frame; it lives as long as the run and owns nothing of the engine.
#pragma once

#include <cstdint>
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
  /// True once the level has ended (or the autopilot gave up); prints the line the first time.
  bool poll();
  bool completed() const;
  const std::string& line() const { return line_; }

 private:
  GameApp& game_;
  int level_;
  std::function<game::AutopilotStatus()> status_;
  bool completed_ = false;
  std::string line_;
};

/// How a driven run ended, for its one result line.
struct RunReport {
  int level = 0;
  std::string result;  ///< "completed", "failed", "stuck", ...
  float seconds = 0.f;
  std::uint64_t hash = 0;
};
/// Prints "level N <result> <seconds> s hash <final transform hash>" on stdout and returns it:
/// the autopilot's line, which a replay prints too.
std::string printRunReport(const RunReport& report);

/// stdout carries the one result line: info lines go quiet, errors still reach stderr. Once per
/// process; the quiet lasts until it ends.
void quietLogForAutopilot();

/// The headless autopilot run: frames until the autopilot is done; exit code 0 when the level
/// was completed, 3 otherwise.
int runAutopilotHeadless(GameApp& game, const Options& options);

}  // namespace app
