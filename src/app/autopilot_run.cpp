#include "app/autopilot_run.h"

#include <fmt/format.h>
#include <cstdio>

#include "app/run_recorder.h"
#include "app/transform_hash.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"

namespace app {

AutopilotRun::AutopilotRun(GameApp& game, int level)
    : game_(game), level_(level), status_(game::startAutopilot(game.engine())) {
  // A run the autopilot gives up on stops at the step it gave up in.
  game.recorder().stopWhen([status = status_] { return !status().result.empty(); });
}

bool AutopilotRun::poll() {
  if (!line_.empty()) return true;
  const game::AutopilotStatus status = status_();
  ended_ = !status.result.empty();
  if (!ended_ || !status.settled) return false;
  completed_ = status.completed();
  RunReport report{level_, status.result, status.seconds, transformHash(game_.engine().scene()),
                   status.reward};
  // A level that ended closed its run at the step it ended in: that hash and time hold at any
  // frame rate, where the scene at this frame's end may have run further steps.
  const RunRecorder& runs = game_.recorder();
  if (runs.closed() && runs.run())
    report.seconds = runs.run()->seconds, report.hash = runs.run()->hash;
  line_ = printRunReport(report);
  return true;
}

std::string printRunReport(const RunReport& report) {
  const std::string reward = report.reward ? fmt::format(" reward {}", *report.reward) : "";
  const std::string line = fmt::format("level {} {} {:.2f} s{} hash {:016x}", report.level,
                                       report.result, report.seconds, reward, report.hash);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return line;
}

bool AutopilotRun::completed() const {
  return completed_;
}

void quietLogForAutopilot() {
  static bool quiet = false;
  if (quiet) return;
  quiet = true;
  eng::setLogEcho(false);
  eng::addLogSink([](const eng::LogEntry& entry) {
    if (entry.level != eng::LogLevel::Info) std::fprintf(stderr, "%s\n", entry.text.c_str());
  });
}

int runAutopilotHeadless(GameApp& game, const Options& options) {
  eng::Engine& e = game.engine();
  quietLogForAutopilot();
  AutopilotRun run(game, options.level.value_or(0));
  // Gives up after 300 s of game time: 18000 frames at 1/60 s.
  const long limit = std::lround(300.f / options.frameDt);
  eng::EngineHost host(e);
  for (long i = 0; i < limit && !run.poll(); ++i) host.frame(options.frameDt);
  if (run.line().empty()) std::printf("level %d stuck\n", options.level.value_or(0));
  return run.completed() ? 0 : 3;
}

}  // namespace app
