// scripted_game: the game played by a script, for the durability tests. It starts the app as main()
// does (headless, in the given data folder) on the gameplay fixture scene, and completes level
// after level the way a player does: park every wheel on the pad, select park once the hint shows,
// wait for the complete panel, press next. After every frame it reports on stdout what the
// preferences file holds by then:
//   start <level> <coins> <unlocked>   once, as loaded at start
//   frame <n> <level> <coins> <unlocked> | frame <n> pending
// where <unlocked> counts the levels 1..14 marked unlocked, and "pending" means the frame's
// changes are not in the file yet. Options simulate a full disk from one frame to another
// (every file write fails with EFBIG, as a file-size limit makes it), and end the run.
//   scripted_game DATA_DIR [--frames N] [--fill-disk-at F] [--free-disk-at F]

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/game_app.h"
#include "game/gameplay/game_manager.h"
#include "game/shared/pref_keys.h"
#include "game/support/game_fixture.h"
#include "game/vehicle/ui_dashboard_button.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/vehicle.h"

namespace {

namespace keys = game::keys;

void report(const std::string& line) {
  const std::string out = line + "\n";
  // One write per line: a kill between two lines never leaves half a line in the pipe.
  if (write(STDOUT_FILENO, out.data(), out.size()) != static_cast<ssize_t>(out.size())) _exit(3);
}

std::string progress(const eng::PreferencesStore& prefs) {
  int unlocked = 0;
  for (int level = 1; level <= 14; ++level)
    unlocked += prefs.getInt(keys::unlockedLevel(level)) == 1;
  return std::to_string(prefs.getInt(keys::kCurrentLevel)) + " " +
         std::to_string(prefs.getInt(keys::kTotalScore)) + " " + std::to_string(unlocked);
}

// Every write past `bytes` into any file fails from now on, as on a full disk.
void limitFileSize(rlim_t bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = bytes;
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(4);
}

// The script, one step per frame: what the player does next, judged from what the screen shows.
class Player {
 public:
  explicit Player(eng::Engine& engine) : engine_(engine) {}

  void act() {
    auto* gm = engine_.findObjectOfType<Managers::GameManager>();
    if (!gm) return;
    eng::GameObject* complete = gm->completePanel.get();
    if (complete && complete->activeInHierarchy()) {
      gm->Next();
      return;
    }
    eng::GameObject* car = gm->car.get();
    auto* controller = car ? car->getComponent<vehiclekit::VehicleController>() : nullptr;
    if (!controller || controller->wheels().empty()) return;
    for (auto* wheel : controller->wheels()) wheel->isParked = true;  // the car rolls onto the bay
    // Park once the hint shows, which is when park counts.
    auto* gear = engine_.findObjectOfType<UIDashboardButton>();
    if (gear && gear->isParked && gear->gearDirection != 2) gear->GearDir(2);
  }

 private:
  eng::Engine& engine_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(
        stderr,
        "usage: scripted_game DATA_DIR [--frames N] [--fill-disk-at F] [--free-disk-at F]\n");
    return 2;
  }
  long frames = 100000, fillAt = -1, freeAt = -1;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const long value = std::strtol(argv[i + 1], nullptr, 10);
    if (flag == "--frames")
      frames = value;
    else if (flag == "--fill-disk-at")
      fillAt = value;
    else if (flag == "--free-disk-at")
      freeAt = value;
    else {
      std::fprintf(stderr, "scripted_game: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  // A write past the limit then fails with EFBIG instead of killing the process.
  signal(SIGXFSZ, SIG_IGN);

  app::Options options;
  options.headless = true;
  options.dataDir = argv[1];
  app::GameApp game(options);
  eng::Engine& e = game.engine();
  test::addTestClips(e);
  e.scenes().addSource("GamePlay", test::gameplaySceneJson());
  if (!e.scenes().loadImmediately("GamePlay")) return 1;
  report("start " + progress(e.prefs()));

  Player player(e);
  for (long n = 1; n <= frames; ++n) {
    if (n == fillAt) limitFileSize(4096);
    if (n == freeAt) limitFileSize(RLIM_INFINITY);
    player.act();
    eng::host(e).frame(1.f / 60.f);
    report("frame " + std::to_string(n) + " " +
           (e.prefs().hasPendingChanges() ? std::string("pending") : progress(e.prefs())));
  }
  return 0;
}
