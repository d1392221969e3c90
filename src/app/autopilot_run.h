/// --autopilot: puts the game's autopilot on the loaded gameplay level and reports how it ended,
/// as one line once the ending has reached its panel (a completion has then paid and stored its
/// reward): "level N <result> <seconds> s reward <coins> hash <final transform hash>". Both
/// runtimes poll it after each frame; it lives as long as the run and owns nothing of the engine.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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

/// How a driven run ended, for its one result line.
struct RunReport {
  int level = 0;
  std::string result;  ///< "completed", "failed", "stuck", ...
  float seconds = 0.f;
  std::uint64_t hash = 0;
  std::optional<int> reward;  ///< what the run added to "TotalScore"; none for a replay
};
/// Prints "level N <result> <seconds> s [reward <coins>] hash <final transform hash>" on stdout and
/// returns it: the autopilot's line, which a replay prints too (without a reward: it stops where
/// its level ended, before any panel pays).
std::string printRunReport(const RunReport& report);

/// stdout carries the one result line: info lines go quiet, errors still reach stderr. Once per
/// process; the quiet lasts until it ends.
void quietLogForAutopilot();

/// The headless autopilot run: frames until the ending has reached its panel, the completion's
/// second of real time counted in frame time like everything else; exit code 0 when the level
/// was completed, 3 otherwise.
int runAutopilotHeadless(GameApp& game, const Options& options);

}  // namespace app
