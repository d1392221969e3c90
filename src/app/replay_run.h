/// --replay FILE: plays a recorded run on its level and car and reports it through the autopilot's
/// line (printRunReport), then holds it to the recording: the same number of steps, the same
/// ending and the same transform hash to the last bit, or one "REPLAY: mismatch" line on stderr.
/// Both runtimes poll it after each frame; it lives as long as the run.
#pragma once

#include <string>

#include "app/game_app.h"
#include "app/options.h"
#include "app/replay_file.h"

namespace app {

class ReplayRun {
 public:
  /// Makes the loaded level (which must be the recorded run's, not yet started) a replay.
  ReplayRun(GameApp& game, Replay recorded);
  /// True once the replayed run has closed; prints its line (and any mismatch) the first time.
  bool poll();
  bool matched() const { return matched_; }
  const std::string& line() const { return line_; }

 private:
  GameApp& game_;
  Replay recorded_;
  bool matched_ = false;
  std::string line_;
};

/// The level and car of a recorded run as options for the game that replays it.
Options replayOptions(Options options, const Replay& run);

/// The headless replay: frames of --frame-dt until the run closes; exit code 0 when it matched
/// the recording, 4 when it did not (or never closed).
int runReplayHeadless(GameApp& game, const Options& options, const Replay& run);

}  // namespace app
