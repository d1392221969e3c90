// VehicleSounds: one spatial source per sound on child objects of the vehicle, volumes through the
// game's gate on every change.

#include <algorithm>
#include <cmath>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/scene.h"
#include "platform/vehicle.h"
#include "vehiclekit/vehicle_physics.h"

namespace vehiclekit {

namespace {
using Slot = VehicleSounds::Slot;
int at(Slot s) {
  return static_cast<int>(s);
}
float clamp01(float v) {
  return std::clamp(v, 0.f, 1.f);
}
}  // namespace

void VehicleSounds::reflect(eng::TypeBuilder<VehicleSounds>& t) {
  t.field("engineVolume", &VehicleSounds::engineVolume)
      .field("idleVolume", &VehicleSounds::idleVolume)
      .field("startVolume", &VehicleSounds::startVolume)
      .field("gearVolume", &VehicleSounds::gearVolume)
      .field("reverseVolume", &VehicleSounds::reverseVolume)
      .field("windVolume", &VehicleSounds::windVolume)
      .field("brakeVolume", &VehicleSounds::brakeVolume)
      .field("crashVolume", &VehicleSounds::crashVolume)
      .field("boostVolume", &VehicleSounds::boostVolume)
      .field("turboVolume", &VehicleSounds::turboVolume)
      .field("skidVolume", &VehicleSounds::skidVolume)
      .field("minPitch", &VehicleSounds::minPitch)
      .field("maxPitch", &VehicleSounds::maxPitch);
}

eng::AudioSource* VehicleSounds::source(Slot slot) const {
  return slot == Slot::Count ? nullptr : slots_[at(slot)].get();
}

eng::AudioSource* VehicleSounds::skidSource(int wheel) const {
  return wheel >= 0 && wheel < skidCount() ? skid_[wheel].get() : nullptr;
}

// Pass the raw volume: it goes through gateVolume here, so a value already gated would be gated
// twice. A null source is skipped.
void VehicleSounds::setGated(eng::AudioSource* s, float volume) {
  if (s) s->setVolume(gateVolume(engine(), volume));
}

eng::AudioSource* VehicleSounds::makeSource(const char* name, const char* clip, bool loop,
                                            float volume, bool gated) {
  eng::GameObject* holder = scene().createObject(name, &gameObject());
  auto* s = holder->addComponent<eng::AudioSource>();
  // Off, so that a source stays quiet until update or a collision calls play() on it.
  s->setPlayOnAwake(false);
  s->setSpatial(true);
  s->setLoop(loop);
  s->setClip(engine().audio().clip(clip));
  if (gated)
    setGated(s, volume);
  else
    s->setVolume(volume);
  return s;
}

void VehicleSounds::awake() {
  controller_ = gameObject().getComponent<VehicleController>();
  struct SoundDef {
    Slot slot;
    const char* object;
    const char* clip;
    bool loop;
  };
  static constexpr SoundDef kSounds[] = {
      {Slot::EngineOn, "EngineOnSound", "engine_loop", true},
      {Slot::EngineOff, "EngineOffSound", "engine_loop", true},
      {Slot::EngineIdle, "EngineIdleSound", "engine_idle", true},
      {Slot::Start, "EngineStartSound", "engine_start", false},
      {Slot::GearShift, "GearShiftSound", "gear_shift", false},
      {Slot::Reverse, "ReverseSound", "reverse_beep", true},
      {Slot::Wind, "WindSound", "wind", true},
      {Slot::Brake, "BrakeSound", "brake", false},
      {Slot::Crash, "CrashSound", "crash", false},
      {Slot::Boost, "BoostSound", "boost", true},
      {Slot::Turbo, "TurboSound", "turbo", true},
  };
  // Every source starts silent; the first update sets the real volumes.
  for (const SoundDef& s : kSounds)
    slots_[at(s.slot)] = makeSource(s.object, s.clip, s.loop, 0, true);
  const std::size_t wheels = controller_ ? controller_->wheels().size() : 0;
  for (std::size_t i = 0; i < wheels; ++i)
    skid_.push_back(makeSource(("SkidSound" + std::to_string(i)).c_str(), "skid", true, 0, true));
  // Takes the present state as the last one seen, so a vehicle already starting at awake does not
  // set off the start sound in its first update.
  if (controller_) lastEngine_ = controller_->engineState();
}

void VehicleSounds::update() {
  VehicleController* c = controller_.get();
  if (!c) return;
  const float dt = engine().time().deltaTime();
  // An invalid controller counts as engine off, which stops the loops that need a running engine.
  // Wind, brake and skids do not depend on this state.
  const EngineState state = c->valid() ? c->engineState() : EngineState::Off;
  const bool running = state == EngineState::Running;
  const float rpm = c->engineRPM();
  VehiclePhysics* p = c->physics();
  const float idle = p ? p->tuning().idleRpm : 800.f, top = p ? p->tuning().maxRpm : 6500.f;
  // Maps the revs between idle and top to 0..1: with 800 and 6500, 3650 rpm gives 2850 / 5700 =
  // 0.5. The floor of 1 avoids a division by zero when the two speeds are equal.
  const float rpm01 = clamp01((rpm - idle) / std::max(top - idle, 1.f));
  const float throttle = c->throttleInput();
  const float kmh = c->speedKmh();

  // Called on each update with the wanted state, so play and stop fire only on a change. The
  // volume is set first, so a loop starts at its new level. A loop that is on with volume 0 keeps
  // playing, as EngineOff does at full throttle.
  auto loop = [&](Slot slot, bool on, float volume) {
    eng::AudioSource* s = source(slot);
    if (!s) return;
    setGated(s, on ? volume : 0.f);
    if (on && !s->isPlaying()) s->play();
    if (!on && s->isPlaying()) s->stop();
  };
  auto once = [&](Slot slot, float volume) {
    eng::AudioSource* s = source(slot);
    if (!s) return;
    setGated(s, volume);
    s->play();
  };

  // Engine: the loaded note rises with the throttle, the coasting note takes over off it, and the
  // idle loop fades out as the revs rise.
  const float pitch = minPitch + (maxPitch - minPitch) * rpm01;
  loop(Slot::EngineOn, running, engineVolume * (0.25f + 0.75f * throttle));
  // With no throttle and rpm01 at 0.5 this is 0.3 of engineVolume. It reaches 0 both at full
  // throttle and at idle revs.
  loop(Slot::EngineOff, running, engineVolume * 0.6f * (1.f - throttle) * rpm01);
  loop(Slot::EngineIdle, running, idleVolume * (1.f - clamp01(rpm01 * 3.f)));
  if (auto* s = source(Slot::EngineOn)) s->setPitch(pitch);
  if (auto* s = source(Slot::EngineOff)) s->setPitch(pitch * 0.9f);

  // The start clip fires only on the change into Starting. While it plays, startVolume passes the
  // gate again on each update, so a changed gate acts before the clip ends.
  if (state == EngineState::Starting && lastEngine_ != EngineState::Starting)
    once(Slot::Start, startVolume);
  else if (auto* s = source(Slot::Start); s && s->isPlaying())
    setGated(s, startVolume);
  // Must come after the test above: stored earlier it would equal state, and the start sound would
  // never fire.
  lastEngine_ = state;

  const int gear = c->currentGear();
  const bool changing = c->changingGear();
  if (changing && !lastChanging_) once(Slot::GearShift, gearVolume);
  lastGear_ = gear;
  lastChanging_ = changing;

  loop(Slot::Reverse, running && c->direction() < 0, reverseVolume);
  loop(Slot::Wind, kmh > 20.f, windVolume * clamp01((kmh - 20.f) / 130.f));

  const bool braking = c->brakeInput() > 0.3f && kmh > 25.f;
  // Braking with no clip playing starts one. While it plays, its volume follows the speed, and
  // letting go drops the volume to 0 without stopping it, so braking again before the clip ends
  // raises the same playback instead of starting another.
  if (auto* s = source(Slot::Brake)) {
    if (braking && !s->isPlaying())
      once(Slot::Brake, brakeVolume * clamp01(kmh / 80.f));
    else if (s->isPlaying())
      setGated(s, braking ? brakeVolume * clamp01(kmh / 80.f) : 0.f);
  }

  const bool boosting = p && p->drivetrain().boosting();
  loop(Slot::Boost, boosting, boostVolume);
  loop(Slot::Turbo, running && c->hasTurbo() && c->turboBoost() > 1.f,
       turboVolume * clamp01(c->turboBoost() / 30.f));

  // Skids ease towards their level; the gate applied only when they were made.
  const float ease = clamp01(dt * 8.f);
  const std::vector<VehicleWheel*> wheels = c->wheels();  // null for a destroyed wheel
  for (int i = 0; i < skidCount(); ++i) {
    eng::AudioSource* s = skid_[i].get();
    if (!s) continue;
    // Sources and wheels are matched by index. A wheel that is gone leaves level at 0, so its skid
    // fades out.
    const VehicleWheel* w = i < static_cast<int>(wheels.size()) ? wheels[i] : nullptr;
    float level = 0;
    // The larger excess wins: a slip ratio of -0.5 with side slip under 0.3 gives (0.5 - 0.2) * 2
    // = 0.6. In the air, or at 5 km/h and below, the target is 0.
    if (w && w->grounded() && kmh > 5.f)
      level = clamp01(std::max(std::fabs(w->slipRatio()) - 0.2f, w->sideSlip() - 0.3f) * 2.f);
    const float target = skidVolume * level;
    // The source's own volume is the state being eased. A 0.02 s frame closes 16% of the gap, and
    // the clamp makes a frame of 0.125 s or longer land on the target instead of passing it.
    s->setVolume(s->volume() + (target - s->volume()) * ease);
    if (s->volume() > 0.01f && !s->isPlaying()) s->play();
    if (s->volume() <= 0.01f && s->isPlaying()) s->stop();
  }
}

void VehicleSounds::onCollisionEnter(const eng::Collision& collision) {
  VehicleController* c = controller_.get();
  const eng::Rigidbody* rb = c ? c->rigidbody() : nullptr;
  const float mass = rb ? std::max(rb->mass(), 1.f) : 1000.f;
  // Impulse over mass is the speed change the hit gave the car: 0.5 m/s is a tap, 6 m/s a crash.
  const float dv = collision.impulse / mass;
  // Returns before the hook, so a tap reaches neither the game nor the crash sound.
  if (dv < 0.5f) return;
  if (const VehicleHooks* hooks = vehicleHooks(engine()); c && hooks && hooks->onVehicleHit)
    hooks->onVehicleHit(*c, dv);
  eng::AudioSource* s = source(Slot::Crash);
  if (!s) return;
  // A dv of 3 plays at half of crashVolume, 6 or more at all of it.
  setGated(s, crashVolume * clamp01(dv / 6.f));
  s->play();
}

}  // namespace vehiclekit
