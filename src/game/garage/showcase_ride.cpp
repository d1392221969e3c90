/*
 * Drives the vehicle chosen in the showcase round a ring of track. Instead of moving the vehicle,
 * it places it once at the ring's radius and turns its own object, which is expected to carry the
 * vehicle. CamTrainSel supplies the choice and speed through preferences, and awake replaces
 * values that do not fit. RailTrack on the same object supplies the radius.
 */
#include "game/garage/showcase_ride.h"

#include <cmath>
#include <glm/trigonometric.hpp>

#include "game/garage/cam_train_sel.h"
#include "game/garage/rail_track.h"
#include "game/shared/pref_keys.h"
#include "game/shared/scene_names.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/preferences.h"

void ShowcaseRide::reflect(eng::TypeBuilder<ShowcaseRide>& t) {
  t.field("vehicles", &ShowcaseRide::vehicles)
      .field("viewCamera", &ShowcaseRide::viewCamera)
      .field("tagText", &ShowcaseRide::tagText)
      .field("speedText", &ShowcaseRide::speedText)
      .field("sound", &ShowcaseRide::sound)
      .validate(&ShowcaseRide::check)
      .op("BackToMenu", &ShowcaseRide::BackToMenu);
}

bool ShowcaseRide::check(const ShowcaseRide& r, std::string& error) {
  // The stored choice indexes this list directly, so its length has to match the showcase's.
  if (r.vehicles.size() != CamTrainSel::kVehicleCount) {
    error = "field vehicles: lists " + std::to_string(r.vehicles.size()) +
            " vehicles; the showcase has exactly " + std::to_string(CamTrainSel::kVehicleCount);
    return false;
  }
  return true;
}

void ShowcaseRide::awake() {
  engine().time().setTimeScale(1.f);
  const auto& prefs = engine().prefs();
  const int stored = prefs.getInt(game::keys::kTrainChosen);
  chosen_ = stored >= 0 && stored < CamTrainSel::kVehicleCount ? stored : 0;
  const float speed = prefs.getFloat(game::keys::kTrainSpeed);
  // An unset, non-finite or excessive speed falls back to the vehicle's own figure: index 2 gives
  // 0.80 x 30 = 24 km/h.
  speedKmh_ = std::isfinite(speed) && speed > 0.f && speed <= kMaxSpeedKmh
                  ? speed
                  : CamTrainSel::kFigures[chosen_].speed * CamTrainSel::kSpeedScale;
  if (const RailTrack* ring = getComponent<RailTrack>(); ring && ring->radius > 0.f)
    radius_ = ring->radius;
  else
    eng::Log::error("GARAGE: " + gameObject().path() +
                    ": the ride needs a RailTrack ring (radius above 0) on its own object");

  for (int v = 0; v < CamTrainSel::kVehicleCount; ++v)
    if (eng::GameObject* vehicle = vehicles[v].get()) vehicle->setActive(v == chosen_);
  // The loop turns about its own origin, so the rider sits on the track's centre line facing the
  // way a growing yaw carries it (-z at yaw 0).
  if (eng::GameObject* rider = vehicles[chosen_].get()) {
    rider->transform().setLocalPosition({radius_, 0.f, 0.f});
    rider->transform().setLocalEulerAngles({0.f, 180.f, 0.f});
  }
}

void ShowcaseRide::start() {
  if (eng::Text* tag = tagText.get()) tag->setText(CamTrainSel::kFigures[chosen_].tag);
  // Only the text is rounded, so 21.9 reads as 22 km/h while update keeps using 21.9.
  if (eng::Text* text = speedText.get())
    text->setText(std::to_string(static_cast<int>(std::lround(speedKmh_))) + " km/h");
}

void ShowcaseRide::update() {
  if (radius_ <= 0.f) return;
  const float metresPerSecond = speedKmh_ / 3.6f;
  // Speed over radius is the turn rate in radians per second: 18 km/h is 5 m/s, which on a 10 m
  // ring is 0.5, or about 28.6 degrees per second.
  const float degrees = glm::degrees(metresPerSecond / radius_) * engine().time().deltaTime();
  transform().rotate({0.f, degrees, 0.f});
}

// Aims after update has turned the ring, so the camera follows this frame's position, at a point 1
// m above the vehicle's origin.
void ShowcaseRide::lateUpdate() {
  eng::GameObject* camera = viewCamera.get();
  eng::GameObject* rider = vehicles[chosen_].get();
  if (!camera || !rider) return;
  camera->transform().lookAt(rider->transform().position() + glm::vec3(0.f, 1.f, 0.f));
}

void ShowcaseRide::BackToMenu() {
  if (eng::AudioSource* click = sound.get()) click->play();
  engine().scenes().load(game::scenes::kMainMenu);
}
