/// What game tests share: a harness set up with the game's and the vehicle package's components,
/// test clips, a fake remote config and recording ad networks, and a gameplay fixture scene built
/// from options whose vehicles, wheels and gear button are the package's and the game's own.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/support/fake_ad_networks.h"
#include "game/support/fake_remote_config.h"
#include "platform/component.h"
#include "platform/reflect.h"
#include "platform/settings.h"
#include "platform/vehicle.h"
#include "services/sandbox_services.h"
#include "support/harness.h"

namespace test {

struct GameplaySceneOptions {
  /// Each car is a VehicleController with four VehicleWheels; false: a bare body with no vehicle.
  bool vehicles = true;
  bool timer = true;                ///< a Managers::Timer beside the GameManager
  bool pad = true;                  ///< a finish pad
  bool gearButton = true;           ///< a UIDashboardButton of type Gear, wired to "Level"
  bool levelData = true;            ///< each level root carries its LevelData and LevelTally
  std::string extraObjects = "[]";  ///< a JSON array of further object entries
  /// The vehicles drive (a chassis collider, gravity on), and every level's start position is
  /// (0, 0.9, 0). Otherwise they float without gravity at (10 n, 0.5, -3 n) for level n, and only
  /// the wheels' isParked flags, which the test sets, tell the pad anything. The start yaws,
  /// rewards and time limits are those of the shipped levels.
  bool packageCars = false;
};

/// The gameplay fixture: "Level" (GameManager, Timer), "Levels/L0..L14", "Cars/Car0..Car4" (each a
/// Rigidbody and a VehicleController with wheels "W0".."W3": front left, front right, rear left,
/// rear right), "UI/..." panels, texts and toggles, "Audio/Music" and "Audio/Click", "Pad"
/// (CheckCompletion with a MeshRenderer), "Gear" (UIDashboardButton, gear images "Gear/D",
/// "Gear/R", "Gear/P"; D shown).
std::string gameplaySceneJson(const GameplaySceneOptions& options = {});

/// Clip lengths of the test clips; long enough to tell one play from two.
inline constexpr float kWinClipSeconds = 1.5f;
inline constexpr float kCrashClipSeconds = 1.5f;

/// Adds the clips the fixture scene names ("test_win", "test_crash", "test_click").
void addTestClips(eng::Engine& engine);

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// Creates the harness with recording ad networks; `memoryMB` is the device's system memory.
  Harness& start(int memoryMB = 2048);
  /// The same with the sandbox networks and services, behaving as the shipped settings after
  /// `tweak` changed them.
  Harness& startSandbox(const std::function<void(eng::Settings&)>& tweak = {}, int memoryMB = 2048);
  /// Loads the gameplay fixture as "GamePlay", then makes sure an AdsManager exists.
  void loadGameplay(const GameplaySceneOptions& options = {});
  /// start() and loadGameplay() in one.
  Harness& startGameplay(const GameplaySceneOptions& options = {}, int memoryMB = 2048);

  Harness& h() { return *harness_; }
  template <class T>
  T* get(const std::string& path) {
    return harness_->component<T>(path);
  }
  bool active(const std::string& path);
  /// The wheels of the VehicleController at `carPath`, in its wheel order (empty before the car's
  /// first activation, or without a controller).
  std::vector<vehiclekit::VehicleWheel*> wheelsOf(const std::string& carPath);
  /// Steps frames until the routines of a frame have run, then `seconds` more of frames.
  void run(float seconds) { harness_->stepSeconds(seconds); }

  /// The shipped settings, provided as the app provides them; a test may change them before the
  /// scene that reads them loads.
  std::shared_ptr<eng::Settings> settings;
  std::shared_ptr<FakeRemoteConfig> remote;
  std::shared_ptr<RecordingMediation> mediation;
  std::shared_ptr<RecordingVideo> video;
  std::shared_ptr<RecordingDisplay> display;
  std::shared_ptr<eng::sandbox::SandboxServices> sandboxServices;  ///< startSandbox() only

 private:
  Harness& open(int memoryMB, bool sandbox, const std::function<void(eng::Settings&)>& tweak);
  std::unique_ptr<Harness> harness_;
};

}  // namespace test
