/*
 * Turns the two bumper gaps into bar colours and a timed beep, and keeps the aids toggle and
 * display in step with the stored setting. start records the bars' original colours; update then
 * measures, lights the bars, and picks the gap for the current gear to time the beep. The beat
 * lives in beeping_ and sinceBeep_, which carry over between frames.
 */
#include "game/gameplay/parking_sensors.h"

#include <limits>

#include "game/gameplay/game_manager.h"
#include "game/gameplay/parking_aids.h"
#include "game/shared/pref_keys.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/vehicle.h"

namespace {

// A bar that is not lit is grey, so that a lit one reads at a glance by colour alone.
constexpr eng::Color kUnlit{0.5f, 0.5f, 0.5f, 0.25f};

// A missing bar still takes a slot, so that colours and bars share the same index.
std::vector<eng::Color> colours(const std::vector<eng::Ref<eng::Image>>& bars) {
  std::vector<eng::Color> out;
  for (const auto& bar : bars) out.push_back(bar ? bar->color() : eng::Color::white());
  return out;
}

}  // namespace

void ParkingSensors::reflect(eng::TypeBuilder<ParkingSensors>& t) {
  t.field("display", &ParkingSensors::display)
      .field("frontBars", &ParkingSensors::frontBars)
      .field("rearBars", &ParkingSensors::rearBars)
      .field("beep", &ParkingSensors::beep)
      .field("aidsToggle", &ParkingSensors::aidsToggle)
      .op("OnAidsChange", &ParkingSensors::OnAidsChange);
}

void ParkingSensors::start() {
  gameManager_ = engine().findObjectOfType<Managers::GameManager>();
  // Must be read before light() first runs, as that overwrites the bars' colours with grey.
  frontLit_ = colours(frontBars);
  rearLit_ = colours(rearBars);
}

bool ParkingSensors::aidsOn() const {
  const Managers::GameManager* gm = gameManager_.get();
  return gm && parking_aids::on(engine().prefs(), gm->currentLevel);
}

void ParkingSensors::OnAidsChange() {
  if (const eng::Toggle* t = aidsToggle.get()) parking_aids::choose(engine().prefs(), t->isOn());
}

void ParkingSensors::light(std::vector<eng::Ref<eng::Image>>& bars, std::optional<float> gap) {
  // The end is told by address, so callers must pass the member list itself; a copy of frontBars
  // would get the rear colours.
  const std::vector<eng::Color>& lit = &bars == &frontBars ? frontLit_ : rearLit_;
  for (std::size_t i = 0; i < bars.size() && i < lit.size(); ++i) {
    eng::Image* bar = bars[i].get();
    if (!bar) continue;
    // A gap of 1.0 lights the bars for 2.5 and 1.5 but not 0.8 or 0.3. Bars past the fourth have
    // no zone and stay grey.
    const bool on = gap && i < std::size(kBarZones) && *gap <= kBarZones[i];
    bar->setColor(on ? lit[i] : kUnlit);
  }
}

void ParkingSensors::update() {
  const bool on = aidsOn();
  // Setting it silently matters: a notification would reach OnAidsChange and store the level's
  // default as the player's own choice.
  if (eng::Toggle* t = aidsToggle.get(); t && t->isOn() != on) t->setIsOnWithoutNotify(on);
  if (eng::GameObject* d = display.get(); d && d->activeSelf() != on) d->setActive(on);
  const Managers::GameManager* gm = gameManager_.get();
  const eng::GameObject* car = gm ? gm->car.get() : nullptr;
  const auto* vehicle = car ? car->getComponent<vehiclekit::VehicleController>() : nullptr;
  if (!on || !vehicle || !vehicle->valid()) {
    front_ = rear_ = std::nullopt;
    beeping_ = false;
    return;
  }
  front_ = parking_aids::bumperGap(scene(), *vehicle, parking_aids::Bumper::Front);
  rear_ = parking_aids::bumperGap(scene(), *vehicle, parking_aids::Bumper::Rear);
  light(frontBars, front_);
  light(rearBars, rear_);

  std::optional<float> heading;
  switch (vehicle->gearSelector()) {
    case vehiclekit::GearSelector::Drive:
      heading = front_;
      break;
    case vehiclekit::GearSelector::Reverse:
      heading = rear_;
      break;
    case vehiclekit::GearSelector::Park:
      break;
  }
  const std::optional<float> interval = parking_aids::beepInterval(heading);
  if (!interval) {
    beeping_ = false;
    return;
  }
  // The first beep sounds as the gap enters the zone; then one each interval of game time, so a
  // pause holds the beat.
  sinceBeep_ =
      beeping_ ? sinceBeep_ + engine().time().deltaTime() : std::numeric_limits<float>::infinity();
  beeping_ = true;
  // The interval is recomputed every frame, so a closing gap shortens a wait already under way:
  // 0.3 s after a beep, going from 0.9 m (0.45 s) to 0.3 m (0.1 s) sounds at once.
  if (sinceBeep_ < *interval) return;
  // Reset before the sound setting is checked, so the beat runs on while muted.
  sinceBeep_ = 0.f;
  eng::AudioSource* source = beep.get();
  if (source && engine().prefs().getFloat(game::keys::kSound) == 1.f)
    source->playOneShot(source->clip());
}
