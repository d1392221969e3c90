/// What game tests share: stand-ins for the vehicle package's gear button and wheels (until the
/// package's own headers exist), a harness set up with the game's components, test clips, a fake
/// remote config and recording ad networks, and a gameplay fixture scene built from options.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/gameplay/gameplay_links.h"
#include "game/support/fake_ad_networks.h"
#include "game/support/fake_remote_config.h"
#include "platform/component.h"
#include "platform/reflect.h"
#include "support/harness.h"

namespace test {

/// Stand-in wheel: the parked flag the package's wheel keeps.
class StandInWheel : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<StandInWheel>& t);
  bool isParked = false;
};

/// Stand-in vehicle controller: an ordered wheel list.
class StandInVehicle : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<StandInVehicle>& t);
  std::vector<eng::Ref<StandInWheel>> wheels;
};

/// Stand-in gear button with the package's park rule: it copies CheckCompletion::parked every
/// frame, and GearDir(2) while parked completes the level once and disarms until the next frame.
class StandInGearButton : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<StandInGearButton>& t);
  void GearDir(int gear);
  int gearDirection = 0;
  bool isParked = false;
  std::vector<int> gearDirCalls;
  eng::Ref<eng::Component> gameManager;

 protected:
  void update() override;
};

/// Stand-in for an engine animator, registered as "Animator" while the engine has none.
class StandInAnimator : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<StandInAnimator>&) {}
};

/// Links to the stand-ins above, physics through the game's own links.
class StandInLinks final : public game::GameplayLinks {
 public:
  explicit StandInLinks(game::GameplayLinks& physics) : physics_(physics) {}
  eng::Component* findGearButton(eng::Engine& engine) override;
  int gearDirection(eng::Component& gear) override;
  void gearDir(eng::Component& gear, int g) override;
  std::optional<std::vector<bool>> wheelsParked(eng::GameObject& car) override;
  bool makeKinematic(eng::GameObject& o) override { return physics_.makeKinematic(o); }
  bool addLocalVelocityChange(eng::GameObject& o, glm::vec3 v) override {
    return physics_.addLocalVelocityChange(o, v);
  }
  bool disableCollider(eng::GameObject& o) override { return physics_.disableCollider(o); }
  eng::GameObject* objectOf(eng::Collider& c) override { return physics_.objectOf(c); }
  eng::GameObject* otherObjectOf(const eng::Collision& c) override {
    return physics_.otherObjectOf(c);
  }

 private:
  game::GameplayLinks& physics_;
};

struct GameplaySceneOptions {
  int wheels = 4;                   ///< stand-in wheels on each vehicle
  bool timer = true;                ///< a Managers::Timer beside the GameManager
  bool pad = true;                  ///< a finish pad
  bool gearButton = true;           ///< a stand-in gear button
  int carPositions = 15;            ///< entries of carPositions
  std::string extraObjects = "[]";  ///< a JSON array of further object entries
  /// The vehicles are the package's (VehicleController, four VehicleWheels, gravity on), and every
  /// level's start position is (0, 0.9, 0). The test registers the vehicle components itself.
  bool packageCars = false;
};

/// The gameplay fixture: "Level" (GameManager, Timer), "Levels/L0..L14", "Cars/Car0..Car4" (each a
/// Rigidbody and a StandInVehicle with wheels "W0".."Wn"), "UI/..." panels, texts and toggles,
/// "Audio/Music" and "Audio/Click", "Pad" (CheckCompletion with a MeshRenderer), "Gear".
std::string gameplaySceneJson(const GameplaySceneOptions& options = {});

/// Clip lengths of the test clips; long enough to tell one play from two.
inline constexpr float kWinClipSeconds = 1.5f;
inline constexpr float kCrashClipSeconds = 1.5f;

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// Creates the harness; `memoryMB` is the device's system memory.
  Harness& start(int memoryMB = 2048);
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
  /// Steps frames until the routines of a frame have run, then `seconds` more of frames.
  void run(float seconds) { harness_->stepSeconds(seconds); }

  std::shared_ptr<FakeRemoteConfig> remote;
  std::shared_ptr<RecordingMediation> mediation;
  std::shared_ptr<RecordingVideo> video;
  std::shared_ptr<RecordingDisplay> display;

 private:
  std::unique_ptr<Harness> harness_;
  std::unique_ptr<StandInLinks> links_;
};

}  // namespace test
