/*
 * Plays a recorded run through the game's recorder and checks that it ends as the original did.
 * The constructor hands the run over, poll waits for the recorder to close and compares the
 * results, and runReplayHeadless drives frames until then or until a limit.
 */
#include "app/replay_run.h"

#include <fmt/format.h>

#include <cmath>

#include "app/autopilot_run.h"
#include "app/run_recorder.h"
#include "platform/host/engine_host.h"
#include "platform/log.h"
#include "platform/time.h"

namespace app {
namespace {

std::string describe(const Replay& run) {
  return fmt::format("{} after {} steps with hash {:016x}", runEndName(run.end), run.steps.size(),
                     run.hash);
}

}  // namespace

// `recorded_` takes its copy first; only then is the parameter moved into the recorder.
ReplayRun::ReplayRun(GameApp& game, Replay recorded) : game_(game), recorded_(recorded) {
  game_.recorder().play(std::move(recorded));
}

bool ReplayRun::poll() {
  // The stored line doubles as the done flag, so later polls do not report again.
  if (!line_.empty()) return true;
  const RunRecorder& runs = game_.recorder();
  const Replay* run = runs.closed() ? runs.run() : nullptr;
  if (!run) return false;
  line_ = printRunReport({run->level, runEndName(run->end), run->seconds, run->hash, std::nullopt});
  // Driven seconds are printed but not compared.
  matched_ = run->end == recorded_.end && run->steps.size() == recorded_.steps.size() &&
             run->hash == recorded_.hash;
  if (!matched_)
    eng::Log::error(fmt::format("REPLAY: mismatch: the recorded run {}, the replay {}",
                                describe(recorded_), describe(*run)));
  return true;
}

Options replayOptions(Options options, const Replay& run) {
  options.level = run.level;
  options.car = run.car;
  return options;
}

int runReplayHeadless(GameApp& game, const Options& options, const Replay& run) {
  quietLogForAutopilot();
  ReplayRun replay(game, run);
  // The recorded steps, and as long again for a start that never comes: a replay that has not
  // closed by then never will.
  const double seconds = 2.0 * run.steps.size() * eng::Time::kFixedDeltaTime + 10.0;
  // The fixed 10 s gives even a run without steps 600 frames at the default frame time.
  const long limit = std::lround(seconds / options.frameDt);
  eng::EngineHost host(game.engine());
  for (long i = 0; i < limit && !replay.poll(); ++i) host.frame(options.frameDt);
  if (replay.line().empty()) {
    eng::Log::error(fmt::format("REPLAY: level {} never ended or ran its {} recorded steps",
                                run.level, run.steps.size()));
    return 4;
  }
  return replay.matched() ? 0 : 4;
}

}  // namespace app
