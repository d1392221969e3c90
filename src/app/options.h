/// The command line of the curbline executable. parseOptions never exits or prints; it returns
/// the options or a one-line error naming the bad argument. Every number is checked against the
/// range stated in usage(), so a parsed Options always describes a run that can happen.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool headless = false;
  std::string scene;               ///< empty: the game's first scene
  std::optional<float> seconds;    ///< headless: stop after this much game time (default 10)
  float frameDt = 1.f / 60.f;      ///< headless: the fixed frame time
  std::string dataDir;             ///< empty: the user's data directory
  std::string assetsDir;           ///< empty: found by eng::findAssetsDir
  std::string remoteConfig;        ///< empty: assets/remote-config.json
  std::optional<int> memoryMB;     ///< overrides the device's reported memory
  std::string screenshot;          ///< write a PNG `afterSeconds` after the first frame and exit
  float afterSeconds = 1.f;        ///< real seconds, whatever the game's time scale
  std::optional<int> benchFrames;  ///< render N frames and print frame-time percentiles
  std::optional<int> benchFps;     ///< pace those frames to this rate; unset: as fast as they go
  int windowWidth = 1280, windowHeight = 720;  ///< the window's size at start
  int maxFps = 60;           ///< window: without vsync, sleep to this rate; 0 never sleeps
  float renderScale = 1.f;   ///< window: the 3D view's size over the window's, 0.25 to 1
  std::optional<int> level;  ///< play this level (0..14) of the gameplay scene
  std::optional<int> car;    ///< with this garage vehicle (0..4)
  std::optional<int> view;   ///< with this camera view live (0..3)
  bool autopilot = false;    ///< drive the level's reference route and report the result
  std::string replayFile;    ///< play this recorded run (its level and car) and check it
  /// With --autopilot the screenshot waits for the level's end unless --after-seconds is given.
  bool afterSecondsGiven = false;
  bool help = false;
  bool version = false;  ///< print versionText() (app/version.h) and exit

  /// The number of frames a headless run takes: --seconds over --frame-dt, rounded.
  long headlessFrames() const;
};

struct ParseResult {
  Options options;
  std::string error;  ///< empty on success
};

ParseResult parseOptions(const std::vector<std::string>& args);
std::string usage();

}  // namespace app
