#include "app/autopilot_run.h"

#include <fmt/format.h>
#include <cstdio>

#include "game/gameplay/autopilot.h"
#include "platform/log.h"

namespace app {

AutopilotRun::AutopilotRun(GameApp& game, int level)
    : game_(game), level_(level), autopilot_(startAutopilot(game.engine())) {}

bool AutopilotRun::poll() {
  if (!line_.empty()) return true;
  if (autopilot_->result() == Autopilot::Result::Driving) return false;
  line_ = fmt::format("level {} {} {:.2f} s hash {:016x}", level_,
                      Autopilot::resultName(autopilot_->result()), autopilot_->seconds(),
                      transformHash(game_.engine().scene()));
  std::printf("%s\n", line_.c_str());
  std::fflush(stdout);
  return true;
}

bool AutopilotRun::completed() const {
  return autopilot_->result() == Autopilot::Result::Completed;
}

void quietLogForAutopilot() {
  static bool quiet = false;
  if (quiet) return;
  quiet = true;
  eng::Log::setEcho(false);
  eng::Log::addSink([](const eng::LogEntry& entry) {
    if (entry.level != eng::LogLevel::Info) std::fprintf(stderr, "%s\n", entry.text.c_str());
  });
}

int runAutopilotHeadless(GameApp& game, const Options& options) {
  eng::Engine& e = game.engine();
  quietLogForAutopilot();
  AutopilotRun run(game, options.level.value_or(0));
  const long limit = std::lround(300.f / options.frameDt);
  for (long i = 0; i < limit && !run.poll(); ++i) {
    e.input().beginFrame();
    e.frame(options.frameDt);
  }
  if (run.line().empty()) std::printf("level %d stuck\n", options.level.value_or(0));
  return run.completed() ? 0 : 3;
}

}  // namespace app
