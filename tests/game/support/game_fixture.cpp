/*
 * Builds the test gameplay scene as JSON and starts a harness whose engine has the game's
 * components, clips, settings and replaceable services. The start functions lead to open(), which
 * hands the harness a setup function that fills the engine before any scene is loaded.
 * loadGameplay() then loads the generated scene and adds the ads manager. The fakes stay reachable
 * as fixture members, so tests steer them after start() returns. SetUp() and TearDown() keep one
 * test's state from reaching the next.
 */
#include "game/support/game_fixture.h"

#include <nlohmann/json.hpp>

#include "game/ads/ads_manager.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_triggers.h"
#include "game/gameplay/timer.h"
#include "game/install.h"
#include "game/support/scene_entries.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/host/service_backends.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/settings.h"
#include "platform/vehicle.h"
#include "services/sandbox_services.h"

namespace test {

using nlohmann::json;

// ---- scene

namespace {

using entries::component;
using entries::object;

json text(const std::string& name, bool active = true) {
  return object(name, json::array({component("Text")}), json::array(), active);
}

}  // namespace

// Objects refer to each other by path, so renaming one here means changing each reference to it as
// well. Levels and cars are written inactive; an active one in a test was switched on by the code
// under test.
std::string gameplaySceneJson(const GameplaySceneOptions& options) {
  // Each level's numbers, as the level files give them: the start yaw of the level table, the
  // reward 500 + 200 x index, the time-trial limits, and a start spot per level.
  const float yaws[15] = {-85.55f, 276.448f, -86.7f,   90.f,     94.1f,     90.f, 0.f,    -178.06f,
                          -90.f,   90.f,     -162.25f, -91.694f, -177.478f, 0.f,  95.659f};
  // The first ten entries are 0 and only the levels with index 10 to 14 carry a limit, from 30 to
  // 45.
  const float limits[15] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 30, 35, 45, 45, 45};
  json levels = json::array(), levelRefs = json::array();
  for (int i = 0; i < 15; ++i) {
    json data = json::array();
    if (options.levelData) {
      // Without package cars each level has its own spot, for example (40, 0.5, -12) for index 4,
      // so a car's position tells which level placed it. Package cars share one spot at the
      // origin.
      json start = options.packageCars ? json::array({0.f, 0.9f, 0.f})
                                       : json::array({10.f * i, 0.5f, -3.f * i});
      data.push_back(component("LevelData", {{"startPosition", start},
                                             {"startYaw", yaws[i]},
                                             {"reward", 500 + 200 * i},
                                             {"timeLimit", limits[i]}}));
      data.push_back(component("LevelTally"));
    }
    levels.push_back(object("L" + std::to_string(i), data, json::array(), false));
    levelRefs.push_back("Levels/L" + std::to_string(i));
  }
  json cars = json::array(), carRefs = json::array();
  for (int c = 0; c < 5; ++c) {
    std::string car = "Cars/Car" + std::to_string(c);
    json wheels = json::array(), wheelRefs = json::array();
    // Front left, front right, rear left, rear right, as the package lists them; each takes its
    // place and geometry from the sedan's tuning.
    for (int w = 0; options.vehicles && w < 4; ++w) {
      // The vehicles option is part of the loop condition, so without it both wheel arrays stay
      // empty and the car is a bare body.
      std::string name = "W" + std::to_string(w);
      wheelRefs.push_back(car + "/" + name);
      wheels.push_back(object(name, json::array({component("VehicleWheel")})));
    }
    // This scene contains no ground of its own, so cars float unless package cars are asked for. A
    // test with package cars has to supply whatever they should stand on.
    json body = options.packageCars ? json::object() : json{{"useGravity", false}};
    if (!options.vehicles) body["mass"] = 1200;  // a vehicle weighs its tuning's mass
    json parts =
        options.packageCars
            ? json::array(
                  {component("Rigidbody", body),
                   component("BoxCollider", {{"size", {1.8, 0.8, 4.4}}, {"center", {0, 0.2, 0}}})})
            : json::array({component("Rigidbody", body)});
    if (options.vehicles) parts.push_back(component("VehicleController", {{"wheels", wheelRefs}}));
    json entry = object("Car" + std::to_string(c), parts, wheels, false);
    entry["tag"] = "Player";
    cars.push_back(entry);
    carRefs.push_back(car);
  }

  // Music and sound volume differ, 0.6 and 0.8, so a test can tell which of them reached a source.
  json managers = json::array(
      {component("Managers::GameManager", {{"levelsArray", levelRefs},
                                           {"carsArray", carRefs},
                                           {"gamePlayPanel", "UI/GamePlayPanel"},
                                           {"completePanel", "UI/CompletePanel"},
                                           {"failedPanel", "UI/FailedPanel"},
                                           {"pausePanel", "UI/PausePanel"},
                                           {"nextBtn", "UI/CompletePanel/NextBtn"},
                                           {"pauseButton", "UI/GamePlayPanel/PauseButton"},
                                           {"musicVol", 0.6f},
                                           {"soundVol", 0.8f},
                                           {"backGroundMusic", "Audio/Music"},
                                           {"sound", "Audio/Click"},
                                           {"winClip", "test_win"},
                                           {"crashClip", "test_crash"},
                                           {"musicToggle", "UI/PausePanel/MusicToggle"},
                                           {"soundToggle", "UI/PausePanel/SoundToggle"},
                                           {"scoreText", "UI/GamePlayPanel/Score"},
                                           {"controllersel", "UI/PausePanel/ControlText"}})});
  // The timer joins the manager on the "Level" object. Its clock objects are part of the UI with
  // or without it, so their paths resolve either way.
  if (options.timer)
    managers.push_back(
        component("Managers::Timer", {{"timeText", "UI/Clock/Time"}, {"timerObj", "UI/Clock"}}));

  // Of the panels only the gameplay one starts visible. The complete, failed and pause panels and
  // the clock are hidden until something opens them.
  json ui = object(
      "UI", json::array(),
      json::array({object("GamePlayPanel", json::array(),
                          json::array({object("PauseButton"), text("Score")})),
                   object("CompletePanel", json::array(), json::array({object("NextBtn")}), false),
                   object("FailedPanel", json::array(), json::array(), false),
                   object("PausePanel", json::array(),
                          json::array({object("MusicToggle", json::array({component("Toggle")})),
                                       object("SoundToggle", json::array({component("Toggle")})),
                                       text("ControlText")}),
                          false),
                   object("Clock", json::array(), json::array({text("Time")}), false)}));
  json audio = object(
      "Audio", json::array(),
      json::array(
          {object("Music", json::array({component("AudioSource", {{"playOnAwake", false}})})),
           object("Click", json::array({component("AudioSource", {{"clip", "test_click"},
                                                                  {"playOnAwake", false}})}))}));

  json objects = json::array({object("Level", managers), object("Levels", json::array(), levels),
                              object("Cars", json::array(), cars), ui, audio});
  if (options.pad)
    objects.push_back(object("Pad", json::array({component("MeshRenderer"),
                                                 component("BoxCollider", {{"isTrigger", true}}),
                                                 component("CheckCompletion")})));
  // Only the D picture is visible at first, and the images are listed in the order D, R, P.
  if (options.gearButton)
    objects.push_back(object(
        "Gear",
        json::array({component("UIDashboardButton", {{"_buttonType", 7},
                                                     {"gearImages", {"Gear/D", "Gear/R", "Gear/P"}},
                                                     {"gameManager", "Level"}})}),
        json::array({object("D"), object("R", json::array(), json::array(), false),
                     object("P", json::array(), json::array(), false)})));
  // The extra objects must be the text of a JSON array. They are added last, at the top level
  // beside the others, and text that does not parse throws here.
  for (auto& extra : json::parse(options.extraObjects)) objects.push_back(extra);
  return json{{"objects", objects}}.dump();
}

// ---- fixture

namespace {

// The sample count is length times rate, so the 0.1 s click has 800 samples. The clip's playing
// time thus follows from the seconds passed in.
eng::AudioClip makeClip(const std::string& name, float seconds) {
  auto clip = std::make_shared<eng::AudioClipData>();
  clip->name = name;
  clip->sampleRate = 8000;
  clip->samples.assign(static_cast<std::size_t>(seconds * clip->sampleRate), 0.1f);
  return clip;
}

}  // namespace

// These names are the ones the gameplay scene uses for its win, crash and click sounds, so they
// have to be registered before that scene loads.
void addTestClips(eng::Engine& engine) {
  engine.audio().addClip(makeClip("test_win", kWinClipSeconds));
  engine.audio().addClip(makeClip("test_crash", kCrashClipSeconds));
  engine.audio().addClip(makeClip("test_click", 0.1f));
}

// This state belongs to the process and not to an engine, so a new harness alone would not clear
// it.
void GameTest::SetUp() {
  Managers::Timer::resetProcessStateForTests();
  CheckCompletion::resetParkedForTests();
}

// The sandbox services were made for this engine and its settings, so they are released before it.
// The check comes last because the manager may exist until the harness is gone.
void GameTest::TearDown() {
  sandboxServices.reset();
  harness_.reset();
  EXPECT_EQ(AdsManager::Instance(), nullptr) << "the AdsManager must go with its engine";
}

Harness& GameTest::start(int memoryMB) {
  return open(memoryMB, false, {});
}

Harness& GameTest::startSandbox(const std::function<void(eng::Settings&)>& tweak, int memoryMB) {
  return open(memoryMB, true, tweak);
}

// The harness runs the setup function while it is being constructed, when harness_ does not yet
// point to it, so the function works on the engine it is given. A second call in the same test
// builds a new harness and new fakes, and references to the earlier ones must not be kept.
Harness& GameTest::open(int memoryMB, bool sandbox,
                        const std::function<void(eng::Settings&)>& tweak) {
  HarnessOptions options;
  options.setup = [this, memoryMB, sandbox, tweak](eng::Engine& e) {
    auto& r = e.registry();
    // The engine registers its built-in types; these guards cover a build that has not yet.
    if (!r.find("Rigidbody")) eng::registerPhysicsComponents(r);
    if (!r.find("MeshRenderer")) eng::registerRenderComponents(r);
    if (!r.find("VehicleController")) vehiclekit::registerVehicleComponents(r);
    game::registerComponents(r);
    addTestClips(e);
    eng::host(e).device().setSystemMemoryMB(memoryMB);
    // The tests run on the settings shipped with the assets. If these fail to load, the test is
    // marked as failed and default settings take their place, so setup can still finish.
    eng::SettingsResult shipped = eng::loadSettings(e.assetsDir(), {}, eng::serviceIdForms());
    EXPECT_TRUE(shipped.settings) << shipped.error;
    settings = std::make_shared<eng::Settings>(shipped.settings.value_or(eng::Settings{}));
    // The change is applied before the settings are provided and before the sandbox services read
    // them, so both see the altered values.
    if (tweak) tweak(*settings);
    e.services().provide<eng::Settings>(settings);
    // The remote configuration is the fake one in sandbox mode too; it completes its work on this
    // engine's main-thread queue.
    remote = std::make_shared<FakeRemoteConfig>(e.mainThread());
    e.services().provide<eng::RemoteConfig>(remote);
    if (sandbox) {
      // Sandbox mode ends here, so the recording networks are not created and a sandbox test must
      // not use mediation, video or display.
      sandboxServices = eng::sandbox::provideSandboxServices(e, *settings);
      return;
    }
    mediation = std::make_shared<RecordingMediation>();
    video = std::make_shared<RecordingVideo>();
    display = std::make_shared<RecordingDisplay>();
    e.services().provide<eng::MediationNetwork>(mediation);
    e.services().provide<eng::VideoNetwork>(video);
    e.services().provide<eng::DisplayNetwork>(display);
  };
  harness_ = std::make_unique<Harness>(options);
  return *harness_;
}

// If the scene does not load, the function returns at once and no ads manager is created.
void GameTest::loadGameplay(const GameplaySceneOptions& sceneOptions) {
  ASSERT_TRUE(harness_->loadJson("GamePlay", gameplaySceneJson(sceneOptions)));
  game::ensureAdsManager(harness_->engine());
}

Harness& GameTest::startGameplay(const GameplaySceneOptions& sceneOptions, int memoryMB) {
  start(memoryMB);
  loadGameplay(sceneOptions);
  return *harness_;
}

// Counts the parents too: "UI/CompletePanel/NextBtn" is inactive while its panel is hidden. A path
// that finds nothing fails the test and gives false, so an expected false cannot hide a misspelled
// path.
bool GameTest::active(const std::string& path) {
  eng::GameObject* o = harness_->object(path);
  EXPECT_NE(o, nullptr) << path;
  return o && o->activeInHierarchy();
}

std::vector<vehiclekit::VehicleWheel*> GameTest::wheelsOf(const std::string& carPath) {
  auto* controller = harness_->component<vehiclekit::VehicleController>(carPath);
  // A car without a controller fails the test but returns an empty list, so a caller should check
  // the size before taking a wheel by index.
  EXPECT_NE(controller, nullptr) << carPath;
  return controller ? controller->wheels() : std::vector<vehiclekit::VehicleWheel*>{};
}

}  // namespace test
