// The game on a data folder that takes no writes, a read-only mount or a folder without write
// permission: each part that cannot save says so once, naming the system's cause, however many
// scenes fetch and activate remote values and whatever is left unsaved at the end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "app/game_app.h"
#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/remote_config.h"
#include "platform/scene_manager.h"
#include "support/blocked_writes.h"
#include "support/temp_dir.h"
#include "support/wait_on_state.h"

namespace {

namespace fs = std::filesystem;

// In the blocked child: three main-menu starts, each fetching and activating, a changed
// preference, then the end of the app. Returns its error lines, one per line.
std::string playThreeMenus(const fs::path& data) {
  eng::setLogEcho(false);
  eng::LogCapture log;
  {
    app::Options o;
    o.headless = true;
    o.dataDir = data.string();
    o.scene = "MainMenu";
    app::GameApp game(o);
    if (!game.loadFirstScene()) return "the main menu did not load";
    eng::Engine& e = game.engine();
    auto completed = [&] {
      int n = 0;
      for (const std::string& line : log.lines()) n += line == "Fetch completed successfully!";
      return n;
    };
    auto until = [&](const std::function<bool()>& done) {
      return test::framesUntil(done, [&] { eng::host(e).frame(1.f / 60.f); });
    };
    for (int menu = 1; menu <= 3; ++menu) {
      if (menu > 1 && !e.scenes().loadImmediately("MainMenu")) return "no reload";
      if (!until([&] { return completed() >= menu; })) return "a menu's fetch did not end";
      // Jobs run in order: once this one answers, the menu's own activation has tried to save.
      bool activated = false;
      e.services().get<eng::RemoteConfig>()->activateAsync(
          [&](const eng::TaskResult&) { activated = true; });
      if (!until([&] { return activated; })) return "an activation did not end";
    }
    e.prefs().setInt("TotalScore", e.prefs().getInt("TotalScore") + 500);
  }
  std::string errors;
  for (const eng::LogEntry& entry : log.entries())
    if (entry.level == eng::LogLevel::Error) errors += entry.text + "\n";
  return errors;
}

TEST(UnwritableDataFolder, EachPartSaysOnceWhatTheSystemRefused) {
  const struct {
    test::Blocked how;
    const char* prefs;   // the cause the preferences line names
    const char* remote;  // the cause the remote-config line names
  } cases[] = {
      {test::Blocked::ReadOnlyFileSystem, "(the file system is mounted read-only)",
       "(Read-only file system)"},
      {test::Blocked::ReadOnlyFolder,
       "(the folder takes no writes from this user (Permission denied))", "(Permission denied)"},
  };
  std::string skipped;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefs);
    const test::TempDir folder("curbline-unwritable");
    const fs::path& data = folder.path();
    {
      app::Options o;
      o.headless = true;
      o.dataDir = data.string();
      o.scene = "MainMenu";
      app::GameApp first(o);  // a first run leaves preferences to play with
      ASSERT_TRUE(first.loadFirstScene());
    }
    const test::BlockedRun run =
        test::runBlocked(c.how, data, [&](const auto&) { return playThreeMenus(data); });
    if (!run.ran) {
      skipped += run.skipReason + "; ";
      continue;
    }
    ASSERT_EQ(run.exitCode, 0) << run.output;
    int prefsLines = 0, remoteLines = 0, other = 0;
    for (std::size_t at = 0, end; (end = run.output.find('\n', at)) != std::string::npos;
         at = end + 1) {
      const std::string line = run.output.substr(at, end - at);
      if (line.rfind("PREFS: cannot write", 0) == 0 && line.find(c.prefs) != std::string::npos)
        ++prefsLines;
      else if (line.rfind("REMOTE: could not save", 0) == 0 &&
               line.find(c.remote) != std::string::npos)
        ++remoteLines;
      else
        ++other;
    }
    EXPECT_EQ(prefsLines, 1) << run.output;
    EXPECT_EQ(remoteLines, 1) << run.output;
    EXPECT_EQ(other, 0) << run.output;
  }
  if (skipped.size()) std::cerr << "not run here: " << skipped << "\n";
}

}  // namespace
