/*
 * Connects the gameplay scene to the engine and gives outside callers a narrow way to drive and
 * observe it. install() registers the component types and adds a generator that composes the scene
 * from the stored level and vehicle. chooseLevel() writes those two stored values, so it has to
 * run before the scene load it is meant for. The remaining functions look up live objects in the
 * current scene and report when they are absent.
 */
#include "game/gameplay/install.h"

#include "game/gameplay/autopilot.h"
#include "game/gameplay/bay_marker.h"
#include "game/gameplay/bay_pointer.h"
#include "game/gameplay/dashboard_inputs.h"
#include "game/gameplay/driving_lesson.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_briefing.h"
#include "game/gameplay/level_data.h"
#include "game/gameplay/level_format.h"
#include "game/gameplay/level_hud.h"
#include "game/gameplay/level_map.h"
#include "game/gameplay/level_tally.h"
#include "game/gameplay/level_triggers.h"
#include "game/gameplay/minimap.h"
#include "game/gameplay/parking_guide.h"
#include "game/gameplay/parking_sensors.h"
#include "game/gameplay/timer.h"
#include "game/shared/pref_keys.h"
#include "game/shared/scene_names.h"
#include "platform/engine.h"
#include "platform/preferences.h"
#include "platform/reflect.h"
#include "platform/scene_manager.h"
#include "platform/vehicle.h"

namespace game::gameplay {

// Each string is the name its type is registered under, namespace included where the type has one,
// so renaming a class does not by itself call for a new string here.
void registerComponents(eng::Registry& registry) {
  registry.add<Managers::GameManager>("Managers::GameManager");
  registry.add<Managers::Timer>("Managers::Timer");
  registry.add<CheckCompletion>("CheckCompletion");
  registry.add<Failed>("Failed");
  registry.add<Orlu::EventHandler>("Orlu::EventHandler");
  registry.add<Obstacle>("Obstacle");
  registry.add<CoinCollecter>("CoinCollecter");
  registry.add<AiLvl3>("AiLvl3");
  registry.add<MoveAi>("MoveAi");
  registry.add<DashboardInputs>("DashboardInputs");
  registry.add<LevelData>("LevelData");
  registry.add<LevelMap>("LevelMap");
  registry.add<Minimap>("Minimap");
  registry.add<BayPointer>("BayPointer");
  registry.add<BayMarker>("BayMarker");
  registry.add<LevelTally>("LevelTally");
  registry.add<Autopilot>("Autopilot");
  registry.add<LevelBanner>("LevelBanner");
  registry.add<LevelSummary>("LevelSummary");
  registry.add<FailSummary>("FailSummary");
  registry.add<LevelBriefing>("LevelBriefing");
  registry.add<DrivingLesson>("DrivingLesson");
  registry.add<ParkingSensors>("ParkingSensors");
  registry.add<ParkingGuide>("ParkingGuide");
}

void install(eng::Engine& engine) {
  registerComponents(engine.registry());
  const char* scene = scenes::kGamePlay;
  // The level and vehicle the controller will switch on are the stored ones, read as the load is
  // asked for.
  engine.scenes().addGenerator(scene, [&engine, file = engine.scenes().sceneFile(scene)](
                                          nlohmann::json& doc, std::string& error) {
    return levels::composeScene(engine.assetsDir(), file,
                                engine.prefs().getInt(keys::kCurrentLevel),
                                engine.prefs().getInt(keys::kPlayerCarSelected), doc, error);
  });
}

// An empty optional leaves the stored value as it is. Indices are stored without a range check;
// GameManager logs one outside its lists and switches nothing on for it.
void chooseLevel(eng::Engine& engine, std::optional<int> level, std::optional<int> car) {
  if (level) engine.prefs().setInt(keys::kCurrentLevel, *level);
  if (car) engine.prefs().setInt(keys::kPlayerCarSelected, *car);
}

// On false the output arguments are untouched. On true, result is empty while the level runs, and
// vehicle may still be null when the car is unset or has no controller on it.
bool playedLevel(eng::Engine& engine, int& level, int& car, std::string& result, float& seconds,
                 vehiclekit::VehicleController*& vehicle) {
  const auto* gm = engine.scene().findObjectOfType<Managers::GameManager>();
  const LevelData* data = engine.scene().findObjectOfType<LevelData>();
  if (!gm || !data) return false;
  level = gm->currentLevel;
  car = engine.prefs().getInt(keys::kPlayerCarSelected);
  result = !gm->levelEnded() ? "" : gm->levelWon() ? "completed" : "failed";
  seconds = data->elapsed();
  eng::GameObject* carObject = gm->car.get();
  vehicle = carObject ? carObject->getComponent<vehiclekit::VehicleController>() : nullptr;
  return true;
}

// True means a gear button was found and told, not that the vehicle has changed gear.
bool requestGear(eng::Engine& engine, int gear) {
  auto* button = engine.scene().findObjectOfType<DashboardButton>();
  if (!button) return false;
  button->GearDir(gear);
  return true;
}

std::function<PilotReading()> startAutopilot(eng::Engine& engine) {
  // The leading :: picks the global startAutopilot; without it the name would find this function
  // first. The returned closure keeps a Ref, so it can be called after the pilot's scene has gone.
  eng::Ref<Autopilot> pilot = ::startAutopilot(engine);
  return [pilot] {
    PilotReading r;
    const Autopilot* a = pilot.get();
    // A pilot that no longer exists is reported as stuck and settled, so a caller polling for a
    // settled reading does not wait forever.
    if (!a) {
      r.result = Autopilot::resultName(Autopilot::Result::Stuck);
      r.settled = true;
      return r;
    }
    // While driving, the reading keeps its defaults. Afterwards a result can appear before settled
    // turns true, so the two need separate checks.
    if (a->result() == Autopilot::Result::Driving) return r;
    r.result = Autopilot::resultName(a->result());
    r.seconds = a->seconds();
    r.settled = a->settled();
    r.reward = a->paid();
    return r;
  };
}

}  // namespace game::gameplay
