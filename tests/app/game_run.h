/// A run of the whole game for the end-to-end tests: app::GameApp on a data folder that outlives
/// the run, stepped at 1/60 s, headless or in a hidden window where presses are SDL mouse events.
/// One run at a time; it owns its GameApp (and window) and ends them when it goes.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_app.h"
#include "app/window_driver.h"
#include "game/gameplay/timer.h"
#include "game/menus/main_menu.h"
#include "game/shared/menu_flags.h"
#include "game/shared/remote_flags.h"
#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/remote_config.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

extern char** environ;

namespace test {

inline eng::GameObject* findInScene(eng::Scene& scene, const std::string& path) {
  const std::size_t slash = path.find('/');
  for (eng::GameObject* root : scene.roots()) {
    if (root->name() != path.substr(0, slash)) continue;
    if (slash == std::string::npos) return root;
    if (eng::GameObject* o = root->findChild(path.substr(slash + 1))) return o;
  }
  return nullptr;
}

/// The game's and the vehicle package's process-wide state as a fresh process has it.
inline void resetProcessState() {
  MainMenu::resetForTests();
  game::MainMenuFlags::resetForTests();
  Managers::Timer::resetProcessStateForTests();
  vehiclekit::VehicleSettings::reset();
}

struct RunOptions {
  /// Runs after the game is set up and before its first scene loads.
  std::function<void(eng::Engine&)> prepare;
  bool window = false;  ///< a hidden window of width x height; presses become mouse events
  int width = 1280, height = 720;
  std::string remoteConfig;  ///< empty: the shipped document
  std::string assetsDir;     ///< --assets; empty: found as the game finds it
  /// The sandbox ad networks fill no request (a user settings file in the data folder says so),
  /// so that no ad view covers the screens under test at a moment the fetch timing decides.
  bool adsFill = false;
  /// As the command line's --level and --car: the run starts in the gameplay scene.
  std::optional<int> level, car;
};

class GameRun {
 public:
  static constexpr float kFrame = 1.f / 60.f;

  explicit GameRun(const std::filesystem::path& dataDir, RunOptions options = {}) {
    if (!options.adsFill) {
      std::filesystem::create_directories(dataDir);
      std::ofstream(dataDir / "settings.json")
          << R"({"sandbox": {"mediation": {"fillRate": 0}, "display": {"fillRate": 0},)"
          << R"( "video": {"fillRate": 0}}})";
    }
    app::Options o;
    o.headless = !options.window;
    o.dataDir = dataDir.string();
    o.frameDt = kFrame;
    o.remoteConfig = options.remoteConfig;
    o.assetsDir = options.assetsDir;
    o.level = options.level;
    o.car = options.car;
    game_ = std::make_unique<app::GameApp>(o);
    if (options.window) {
      driver_ = std::make_unique<WindowDriver>(engine(), options.width, options.height);
      if (!driver_->ok()) return;
    }
    if (options.prepare) options.prepare(engine());
    loaded_ = game_->loadFirstScene();
  }
  ~GameRun() { driver_.reset(); }  // the window before its engine

  bool loaded() const { return loaded_; }
  /// The window of a windowed run; null headless.
  WindowDriver* window() { return driver_.get(); }
  eng::Engine& engine() { return game_->engine(); }
  eng::PreferencesStore& prefs() { return engine().prefs(); }
  std::string scene() { return engine().scene().name(); }

  void frames(int n = 1) {
    if (driver_) return driver_->frames(n);
    for (int i = 0; i < n; ++i) eng::host(engine()).frame(kFrame);
  }
  /// Frames until `done` holds, at most `seconds` of game time; whether it came to hold.
  bool until(const std::function<bool()>& done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
      if (done()) return true;
      frames();
    }
    return done();
  }
  /// Frames until scene `name` is active and has run its first frame.
  bool untilScene(const std::string& name, float seconds) {
    if (!until([&] { return scene() == name; }, seconds)) return false;
    frames();
    return true;
  }
  /// Frames until `done` holds, for what background work (a remote fetch, a scene parsed on the
  /// worker in a window) delivers, whose timing game time does not set; false once
  /// test::kStuckAfter of wall time has passed without.
  bool untilDelivered(const std::function<bool()>& done) {
    return framesUntil(done, [this] { frames(); });
  }
  /// As untilDelivered, with game time standing while the work is under way (deliveriesUntil).
  bool untilDeliveredWhileTimeStands(const std::function<bool()>& done) {
    return deliveriesUntil(engine(), done, [this] { frames(); });
  }
  /// Whether the remote values that flag reads see hold `key`. On a fresh data folder nothing is
  /// active before the first activation, which a fetch's completion only asks for: it ends later,
  /// on the remote client's thread.
  bool remoteActive(std::string_view key) {
    const eng::RemoteConfig* remote = engine().services().get<eng::RemoteConfig>();
    EXPECT_NE(remote, nullptr) << "the game provides its remote-config service";
    return remote && remote->hasValue(key);
  }
  /// Frames until the menu's fetch has ended and its values are the active ones Play reads.
  bool untilMenuFetched() {
    return untilDelivered([&] {
      eng::GameObject* menu = find("Menu");
      return menu && menu->getComponent<MainMenu>()->isDataFetched &&
             remoteActive(game::remote_keys::kInterstitialModeLoading);
    });
  }

  eng::GameObject* find(const std::string& path) {
    if (eng::GameObject* o = findInScene(engine().scene(), path)) return o;
    return findInScene(engine().scenes().persistent(), path);
  }
  bool shown(const std::string& path) {
    eng::GameObject* o = find(path);
    return o && o->activeInHierarchy();
  }
  /// The object's own active flag, whether or not its panel is shown.
  bool on(const std::string& path) {
    eng::GameObject* o = find(path);
    EXPECT_NE(o, nullptr) << path;
    return o && o->activeSelf();
  }
  std::string text(const std::string& path) {
    eng::GameObject* o = find(path);
    eng::Text* t = o ? o->getComponent<eng::Text>() : nullptr;
    return t ? t->text() : "<no text at " + path + ">";
  }
  /// Presses a Button or flips a Toggle: headless as a click would, in a window with the mouse at
  /// its screen position (so whatever covers it takes the click instead). Then a frame.
  bool press(const std::string& path) {
    eng::GameObject* o = find(path);
    EXPECT_NE(o, nullptr) << path;
    if (!o) return false;
    if (driver_) {
      driver_->click(o);
      return true;
    }
    const bool clicked = eng::uiClick(*o);
    EXPECT_TRUE(clicked) << path << " could not be pressed";
    frames();
    return clicked;
  }
  /// One key typed: down for a frame, up for the next.
  void key(const std::string& name) {
    eng::host(engine()).input().setKey(name, true);
    frames();
    eng::host(engine()).input().setKey(name, false);
    frames();
  }

 private:
  std::unique_ptr<app::GameApp> game_;
  std::unique_ptr<WindowDriver> driver_;
  bool loaded_ = false;
};

/// Runs `exe` with `args` and the environment `env` ("NAME=value" entries), its output into
/// `logFile`; its exit status, or -1.
inline int runExecutable(std::string exe, const std::vector<std::string>& args,
                         const std::string& logFile, char** env) {
  std::vector<char*> argv{exe.data()};
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  pid_t pid = 0;
  const int err = posix_spawn(&pid, exe.c_str(), &files, nullptr, argv.data(), env);
  posix_spawn_file_actions_destroy(&files);
  if (err != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// Runs the game's executable with `args`, its output into `logFile`; its exit status, or -1.
inline int runGame(const std::vector<std::string>& args, const std::string& logFile) {
  return runExecutable(std::string(CL_BINARY_DIR) + "/curbline", args, logFile, environ);
}

}  // namespace test
