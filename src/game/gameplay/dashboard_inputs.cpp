/*
 * Copies the state of the player's vehicle into dashboard fields and turns the gauge needles to
 * match. GetVehicle() supplies the vehicle, update() refreshes the fields from it, and
 * dashboardReadout() hands out what the last refresh left. Fuel and temperature are kept here
 * rather than read each frame: fuel starts from the vehicle's tank and drains with throttle.
 */
#include "game/gameplay/dashboard_inputs.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/object.h"

namespace {

void turnNeedle(const eng::Ref<eng::GameObject>& needle, float zDegrees) {
  eng::GameObject* n = needle.get();
  if (!n) return;
  // Only z is replaced, so a needle keeps any tilt it has about the other axes.
  glm::vec3 e = n->transform().localEulerAngles();
  e.z = zDegrees;
  n->transform().setLocalEulerAngles(e);
}

void showGauge(const eng::Ref<eng::GameObject>& gauge, bool shown) {
  if (eng::GameObject* g = gauge.get(); g && g->activeSelf() != shown) g->setActive(shown);
}

}  // namespace

void DashboardInputs::reflect(eng::TypeBuilder<DashboardInputs>& t) {
  t.field("rotationSpeed", &DashboardInputs::rotationSpeed)
      .field("RPMNeedle", &DashboardInputs::RPMNeedle)
      .field("KMHNeedle", &DashboardInputs::KMHNeedle)
      .field("BoostNeedle", &DashboardInputs::BoostNeedle)
      .field("NoSNeedle", &DashboardInputs::NoSNeedle)
      .field("fuelNeedle", &DashboardInputs::fuelNeedle)
      .field("tempNeedle", &DashboardInputs::tempNeedle)
      .field("turboGauge", &DashboardInputs::turboGauge)
      .field("NOSGauge", &DashboardInputs::NOSGauge)
      .field("temp", &DashboardInputs::temp)
      .op("HeatUp", &DashboardInputs::HeatUp)
      .op("CoolDown", &DashboardInputs::CoolDown)
      .op("FuelStationRefuelTankAmount", &DashboardInputs::FuelStationRefuelTankAmount)
      .op("RewardedVideoRefil", &DashboardInputs::RewardedVideoRefil);
}

void DashboardInputs::GetVehicle(vehiclekit::VehicleController* vehicle) {
  currentCarController = vehicle;
  // A vehicle that registers only after the first frame still brings its own tank.
  if (vehicle && !fuelSet_ && startedOnce_) {
    fuel = vehicle->busFuel;
    fuelSet_ = true;
  }
  for (game::DashboardButton* button : engine().findObjectsOfType<game::DashboardButton>())
    button->Check();
}

void DashboardInputs::start() {
  startedOnce_ = true;
  if (auto* v = currentCarController.get()) {
    fuel = v->busFuel;
    fuelSet_ = true;
  }
}

void DashboardInputs::update() {
  if (vehiclekit::VehicleSettings::instance(engine()).interfaceType ==
      vehiclekit::InterfaceType::None) {
    // With no interface chosen, the dashboard switches off both its object and itself.
    gameObject().setActive(false);
    setEnabled(false);
    return;
  }
  vehiclekit::VehicleController* v = currentCarController.get();
  // While the player is not in control, the fields and needles hold their last values and no fuel
  // is used.
  if (!v || !v->canControl() || v->aiDriven()) return;

  showGauge(NOSGauge, v->hasBoost());
  showGauge(turboGauge, v->hasTurbo());

  RPM = v->engineRPM();
  KMH = v->speedKmh();
  direction = v->direction();
  Gear = static_cast<float>(v->currentGear());
  NGear = v->changingGear();
  parkGear = v->gearSelector() == vehiclekit::GearSelector::Park;

  const float throttle = v->throttleInput();
  // The 0.1 is idle use: no throttle burns 0.32 units a second, full throttle 3.52.
  if (throttle >= 0.f) fuel += engine().time().deltaTime() * ((throttle + 0.1f) * -8.f) * 0.4f;
  if (temp > 160.f && temp < 180.f) temp = 185.f;
  if (fuel > 10.f && fuel < 50.f) fuel = 5.f;

  ABS = v->absActing();
  ESP = v->espActing();
  // Park follows the handbrake, whereas parkGear above follows the gear selector.
  Park = v->handbrakeInput() > 0.1f;
  Headlights = v->lowBeam() || v->highBeam();
  indicators = v->indicators();

  // Negative angles turn a needle clockwise, so 3000 rpm gives -60 degrees; rotationSpeed below is
  // degrees per km/h.
  turnNeedle(RPMNeedle, -(v->engineRPM() / 50.f));
  turnNeedle(KMHNeedle, -(v->speedKmh() * rotationSpeed));
  turnNeedle(BoostNeedle, -(v->turboBoost() / 30.f * 270.f));
  turnNeedle(NoSNeedle, -(v->boostAmount() / 100.f * 270.f));
  turnNeedle(fuelNeedle, fuel / 7.f);
  turnNeedle(tempNeedle, -temp);
}

void DashboardInputs::HeatUp() {
  // Adds one frame's time per call, so heating at one unit a second takes a call every frame;
  // CoolDown() works the same way at twice the rate.
  if (temp < 180.f) temp += engine().time().deltaTime();
}

void DashboardInputs::CoolDown() {
  if (temp > 20.f) temp -= 2.f * engine().time().deltaTime();
}

void DashboardInputs::FuelStationRefuelTankAmount(float Value) {
  // Anything beyond the tank's capacity is dropped.
  fuel = std::min(fuel + Value, kFuelCapacity);
}

void DashboardInputs::RewardedVideoRefil(float Value) {
  fuel = std::min(fuel + Value, kFuelCapacity);
}

vehiclekit::DashboardReadout DashboardInputs::dashboardReadout() const {
  vehiclekit::DashboardReadout r;
  r.RPM = RPM;
  r.KMH = KMH;
  r.direction = direction;
  r.Gear = Gear;
  r.NGear = NGear;
  r.parkGear = parkGear;
  r.ABS = ABS;
  r.ESP = ESP;
  r.Park = Park;
  r.Headlights = Headlights;
  r.indicators = indicators;
  return r;
}
