// VehicleController: scene data to a VehiclePhysics on the object's own Bullet body.

#include <algorithm>
#include <cmath>
#include <glm/trigonometric.hpp>

#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/host/physics_access.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/vehicle.h"
#include "vehiclekit/vehicle_physics.h"

namespace vehiclekit {

namespace {

// Bullet places a body by its centre of mass, so the offset is turned into the world before it is
// added: with the object turned 180 degrees about Y, an offset of (0, 0.5, 0.2) adds (0, 0.5,
// -0.2).
btTransform bodyPoseOf(const eng::Transform& t, glm::vec3 centerOfMass) {
  const glm::quat r = t.rotation();
  const glm::vec3 p = t.position() + r * centerOfMass;
  return btTransform(btQuaternion(r.x, r.y, r.z, r.w), btVector3(p.x, p.y, p.z));
}

// Zero, negative numbers, NaN and infinity all fail.
bool finitePositive(float v) {
  return std::isfinite(v) && v > 0;
}

// Any non-finite input reads as a released pedal, +infinity included; std::clamp alone would let
// NaN through.
float clamp01(float v) {
  return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f;
}

// The engine's DriverInputTap, kept in its services.
struct TapSlot {
  // Not empty in a slot that setDriverInputTap made, so feedPhysics calls it without a test.
  DriverInputTap tap;
};

// A pedal as 0 to 255. Halves round away from zero: 0.5 gives 127.5, so 128, which feedPhysics
// turns back into about 0.502.
std::uint8_t pedalSteps(float v) {
  return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.f));
}

float clampSteer(float v) {
  return std::isfinite(v) ? std::clamp(v, -1.f, 1.f) : 0.f;
}

// Gives -127 to 127 and not -128, so full lock is the same number of steps on both sides.
std::int8_t steerSteps(float v) {
  return static_cast<std::int8_t>(std::lround(clampSteer(v) * 127.f));
}

/// One input from one source, and whether that source is on/off.
struct Source {
  float value = 0;
  bool onOff = false;
};

/// The larger of two pedals, with the kind of the one that gives it; equal pedals (both
/// released) are eased when either was an on/off one, so its release eases out.
Source larger(Source a, Source b) {
  // A stick at 0.3 against a key at 1.0 gives 1.0, on/off. Callers pass clamped values, so no NaN
  // reaches this comparison.
  if (a.value != b.value) return a.value > b.value ? a : b;
  return {a.value, a.onOff || b.onOff};
}

}  // namespace

// An empty tap provides null instead of a slot holding nothing to call. The slot belongs to the
// engine, not to one vehicle, which is why the tap is handed the controller along with the input.
void setDriverInputTap(eng::Engine& engine, DriverInputTap tap) {
  engine.services().provide<TapSlot>(tap ? std::make_shared<TapSlot>(TapSlot{std::move(tap)})
                                         : nullptr);
}

VehicleController::VehicleController() = default;
VehicleController::~VehicleController() = default;

// validate's messages quote these field names, so a renamed field needs its message changed too.
void VehicleController::reflect(eng::TypeBuilder<VehicleController>& t) {
  t.field("tuning", &VehicleController::tuning_)
      .field("torqueScale", &VehicleController::torqueScale_)
      .field("gripScale", &VehicleController::gripScale_)
      .field("brakeScale", &VehicleController::brakeScale_)
      .field("maxSteerDeg", &VehicleController::maxSteerDeg_)
      .field("busFuel", &VehicleController::busFuel)
      .field("isMainMenu", &VehicleController::isMainMenu)
      .field("canControl", &VehicleController::canControl_)
      .field("aiDriven", &VehicleController::aiDriven_)
      .field("engineRunningAtStart", &VehicleController::engineRunningAtStart_)
      .field("keyboardInput", &VehicleController::keyboardInput_)
      .field("wheels", &VehicleController::wheels_)
      .field("lowBeam", &VehicleController::lowBeam_)
      .field("highBeam", &VehicleController::highBeam_)
      .op("toggleEngine", &VehicleController::toggleEngine)
      .op("startEngine", &VehicleController::startEngine)
      .op("stopEngine", &VehicleController::stopEngine)
      .op("startGearChange", &VehicleController::startGearChange)
      .op("setSemiAutomatic", &VehicleController::setSemiAutomatic)
      .op("setCanControl", &VehicleController::setCanControl)
      .validate(&VehicleController::validate);
}

// Stops at the first problem and changes nothing but `error`. It runs from the reflected type and
// again at each build; the tests under `!c.stock_` apply only until awake has taken the tuning,
// because takeTuning itself sets the mass and the wheel positions.
bool VehicleController::validate(const VehicleController& c, std::string& error) {
  VehicleTuning stock;
  std::string tuningError;
  // The `return error = ..., false` form, used throughout, assigns the message first and then
  // returns false.
  if (!loadStockTuning(c.engine().assetsDir(), c.tuning_, stock, tuningError))
    return error = "field tuning: " + tuningError, false;
  const std::string file = "assets/vehicles/" + c.tuning_ + ".json";
  const struct {
    const char* name;
    float value;
  } scales[] = {
      {"torqueScale", c.torqueScale_}, {"gripScale", c.gripScale_}, {"brakeScale", c.brakeScale_}};
  for (const auto& s : scales)
    if (!finitePositive(s.value))
      return error = std::string("field ") + s.name + ": must be above 0", false;
  // NaN needs its own test, as both range comparisons are false for it.
  if (!std::isfinite(c.maxSteerDeg_) || c.maxSteerDeg_ < 0 || c.maxSteerDeg_ > 60)
    return error = "field maxSteerDeg: must be 0 (the tuning's) to 60", false;
  if (!std::isfinite(c.busFuel)) return error = "field busFuel: must be a number", false;
  const auto* rb = c.gameObject().getComponent<eng::Rigidbody>();
  if (!rb) return error = "field Rigidbody: the vehicle's object needs a Rigidbody", false;
  // Until the controller has taken its tuning (at creation), the scene data is as written: it
  // gives no number that the tuning holds.
  if (!c.stock_ && rb->mass() != eng::Rigidbody::kDefaultMass)
    return error = "field mass: a vehicle weighs its tuning's massKg (" + file +
                   "); leave \"mass\" out of its Rigidbody",
           false;
  // Wheels and tuning entries are paired by index in takeTuning and build, so the counts must
  // agree, and the order of the list decides which definition a wheel gets.
  if (c.wheels_.size() != stock.wheels.size())
    return error = "field wheels: lists " + std::to_string(c.wheels_.size()) +
                   " wheels; the tuning '" + c.tuning_ + "' has " +
                   std::to_string(stock.wheels.size()),
           false;
  for (std::size_t i = 0; i < c.wheels_.size(); ++i) {
    const VehicleWheel* w = c.wheels_[i].get();
    if (!w) return error = "field wheels: entry " + std::to_string(i) + " is empty", false;
    // A wheel that no vehicle has claimed passes: awake is what sets its controller.
    if (w->controller() && w->controller() != &c)
      return error = "field wheels: entry " + std::to_string(i) + " belongs to another vehicle",
             false;
    if (!c.stock_ && w->transform().localPosition() != glm::vec3(0.f))
      return error = "field wheels: wheel \"" + w->gameObject().name() +
                     "\" stands where its tuning's wheels[" + std::to_string(i) +
                     "].connection puts it (" + file + "); leave its \"position\" out",
             false;
  }
  return true;
}

// Looked up afresh at each call, so a replaced component is noticed; rb_ keeps the one that the
// current physics was built on.
eng::Rigidbody* VehicleController::rigidbody() const {
  return gameObject().getComponent<eng::Rigidbody>();
}

// While problem_ is set, fixedUpdate and onEnable do not call build, so a fault is logged once and
// not at every step.
void VehicleController::fail(const std::string& what) {
  problem_ = what;
  eng::Log::error("VEHICLE: " + gameObject().path() + ": " + what);
}

// Claims the wheels and sets them at their rest places; the physics itself waits for start.
void VehicleController::awake() {
  VehicleSettings::instance(engine());
  findLamps();
  wheelList_.clear();
  // Empty entries are skipped, so indexes close up: {A, empty, B} gives B index 1. validate later
  // refuses such a list, so no physics is built with shifted wheels.
  for (const auto& ref : wheels_)
    if (VehicleWheel* w = ref.get()) {
      w->controller_ = this;
      w->index_ = static_cast<int>(wheelList_.size());
      wheelList_.emplace_back(w);
    }
  // A tuning that does not load leaves the body and the wheels as they are; start says why.
  auto stock = std::make_unique<VehicleTuning>();
  std::string error;
  if (!loadStockTuning(engine().assetsDir(), tuning_, *stock, error)) return;
  takeTuning(*stock);
  // From here on validate accepts the mass and wheel positions that takeTuning has just written.
  stock_ = std::move(stock);
}

// Copies the stock numbers, before any of the scene's scales. It can run on a wheel list that
// validate would refuse, so the loop stops at the shorter of the two lists.
void VehicleController::takeTuning(const VehicleTuning& t) {
  eng::Rigidbody* rb = rigidbody();
  if (rb) rb->setMass(t.massKg);
  // The tuning measures connections from the centre of mass, the wheels from the object's origin,
  // hence the offset. A connection at y 0.1 with a 0.3 suspension and the centre of mass at 0.5
  // rests at 0.1 - 0.3 + 0.5 = 0.3.
  const glm::vec3 com = rb ? rb->centerOfMass() : glm::vec3(0.f);
  for (std::size_t i = 0; i < wheelList_.size() && i < t.wheels.size(); ++i) {
    VehicleWheel* w = wheelList_[i].get();
    const WheelDef& d = t.wheels[i];
    w->radius_ = d.radius;
    w->width_ = d.width;
    // A length of 0 means the tuning's common one. VehiclePhysics picks the length by the same
    // rule, and the two must agree or build would put the top of the suspension in the wrong
    // place.
    w->suspensionLength_ = d.suspensionLength > 0 ? d.suspensionLength : t.suspensionRestLength;
    w->steered_ = d.steered;
    w->driven_ = d.driven;
    w->handbrake_ = d.handbrake;
    // The wheel centre hangs the spring's rest length below the top of its suspension.
    const glm::vec3 rest = glm::vec3(d.connection.x, d.connection.y, d.connection.z) -
                           glm::vec3(0, w->suspensionLength_, 0) + com;
    // `rest` is in the vehicle's space, which is the local space of a direct child only; a wheel
    // parented elsewhere is placed through the world.
    if (w->transform().parent() == &gameObject())
      w->transform().setLocalPosition(rest);
    else
      w->transform().setPosition(transform().transformPoint(rest));
    // Read back through the world, as the wheel's place always was: the physics takes the top of
    // the suspension from it (build), so a car drives to the last bit as it did.
    w->restPosition_ = transform().inverseTransformPoint(w->transform().position());
  }
}

// In the order of the wheels' indexes. An entry is null once its wheel has been destroyed.
std::vector<VehicleWheel*> VehicleController::wheels() const {
  std::vector<VehicleWheel*> out;
  out.reserve(wheelList_.size());
  for (const auto& ref : wheelList_) out.push_back(ref.get());
  return out;
}

// On the first enabling started_ is still false and start does the build; later ones rebuild what
// onDisable tore down. The hook runs even when there is no physics, so it must not count on any.
void VehicleController::onEnable() {
  if (started_ && !physics_ && problem_.empty()) build();
  if (const VehicleHooks* hooks = vehicleHooks(engine()); hooks && hooks->onVehicleEnabled)
    hooks->onVehicleEnabled(*this);
}

// The driver's input, the assists and the control flags stay in the controller, and the next build
// hands them on.
void VehicleController::onDisable() {
  teardown();
}

// Does nothing more if onDisable has already torn the physics down.
void VehicleController::onDestroy() {
  teardown();
}

// Makes a new VehiclePhysics from the stock tuning and the scene's numbers. Each failure returns
// false with problem_ set and physics_ null.
bool VehicleController::build() {
  // The old physics must leave the world first, or two vehicle actions would work on the same
  // body.
  teardown();
  std::string error;
  if (!validate(*this, error)) {
    fail(error);
    return false;
  }
  eng::Rigidbody* rb = rigidbody();
  if (!rb->isActiveAndEnabled()) {
    fail("field Rigidbody: the Rigidbody must be enabled");
    return false;
  }
  btRigidBody* body = eng::physics_access::bulletBody(*rb);
  if (!body) {
    fail("field Rigidbody: the Rigidbody has no body in the physics world");
    return false;
  }
  // validate has just loaded the tuning afresh, but the wheels were set up from the one awake
  // loaded; without that there are no rest places to build from.
  if (!stock_) {
    fail("field tuning: the tuning did not load when the vehicle was created");
    return false;
  }
  // validate looked at wheels_; the loops below dereference wheelList_, which was filled at awake.
  for (std::size_t i = 0; i < wheelList_.size(); ++i)
    if (!wheelList_[i].get()) {
      fail("field wheels: wheel " + std::to_string(i) + " was destroyed");
      return false;
    }
  // The scales go onto a copy, so rebuilding does not compound them: a torqueScale of 1.2 would
  // otherwise be 1.44 after the second build.
  VehicleTuning t = *stock_;
  const glm::vec3 com = rb->centerOfMass();
  for (std::size_t i = 0; i < wheelList_.size(); ++i) {
    const VehicleWheel& w = *wheelList_[i].get();
    // Undoes takeTuning's sum, from the rest place and not from where the wheel is now: 0.3 + 0.3
    // - 0.5 gives back the connection at 0.1.
    const glm::vec3 top = w.restPosition_ + glm::vec3(0, w.suspensionLength_, 0) - com;
    t.wheels[i].connection = {top.x, top.y, top.z};
  }
  for (TorquePoint& p : t.torqueCurve) p.torqueNm *= torqueScale_;
  t.gripPeak *= gripScale_;
  t.brakeTorqueFront *= brakeScale_;
  t.brakeTorqueRear *= brakeScale_;
  t.handbrakeTorque *= brakeScale_;
  // The low-speed lock is replaced, the high-speed one only ever lowered. With a tuning of 35 and
  // 10 degrees, a maxSteerDeg of 45 gives 45 and 10, and one of 8 gives 8 and 8.
  if (maxSteerDeg_ > 0) {
    t.maxSteerHighDeg = std::min(t.maxSteerHighDeg, maxSteerDeg_);
    t.maxSteerLowDeg = maxSteerDeg_;
  }
  // attach checks the tuning again with the scales in it and logs its own reason when it refuses.
  // It does not take over the body, which stays in the world when physics_ is destroyed.
  physics_ = VehiclePhysics::attach(eng::physics_access::bulletWorld(scene()), *body, t);
  if (!physics_) {
    fail("the tuning was refused (see the line above)");
    return false;
  }
  // Kept so that alive can tell when the Rigidbody goes or gets another body.
  body_ = body;
  rb_ = rb;
  // Sized before the listener is set, since the listener drops any wheel index outside the list.
  contacts_.assign(wheelList_.size(), nullptr);
  // Bullet's object under a wheel is only safe to look at inside the step that found it.
  physics_->setContactListener([this, s = &scene()](int wheel, const btCollisionObject* object) {
    if (wheel < 0 || wheel >= static_cast<int>(contacts_.size())) return;
    contacts_[wheel] = object ? eng::physics_access::colliderOf(*s, object) : nullptr;
  });
  // A new VehiclePhysics knows nothing of earlier calls, so the flags kept here are handed over
  // each time.
  physics_->setCanControl(canControl_);
  physics_->setAiDriven(aiDriven_);
  applyAssists();
  // The engine state from before a teardown is not carried over: a vehicle switched off and on
  // again comes back as engineRunningAtStart_ says.
  if (!engineRunningAtStart_) physics_->drivetrain().stop();
  problem_.clear();
  return true;
}

// May be called with nothing built. Routines end first, so a ChangingGear waiting on the old
// physics cannot go on with the next one.
void VehicleController::teardown() {
  stopAllRoutines();
  physics_.reset();
  contacts_.clear();
  body_ = nullptr;
  rb_ = nullptr;
}

void VehicleController::setCanControl(bool on) {
  canControl_ = on;
  if (physics_) physics_->setCanControl(on);
}

void VehicleController::setAiDriven(bool on) {
  aiDriven_ = on;
  if (physics_) physics_->setAiDriven(on);
}

// The values hold until the next call; feedPhysics does not clear them, so a caller that stops
// calling leaves its pedals where they were.
void VehicleController::setInput(float throttle, float brake, float handbrake, float steer,
                                 OnOffInputs onOff) {
  throttle_ = clamp01(throttle);
  brake_ = clamp01(brake);
  handbrake_ = clamp01(handbrake);
  steer_ = clampSteer(steer);
  onOff_ = onOff;
}

void VehicleController::setBoost(bool held) {
  boost_ = held;
}

bool VehicleController::onOffPress(AxisPress& press, float value) {
  const float a = std::fabs(value);
  // Must come before `pressed` is overwritten, as it compares with the last step's state.
  if (a > 0 && !press.pressed) press.analogue = false;  // a new press
  press.pressed = a > 0;
  press.seen = press.seen || press.pressed;
  if (a > 0 && a < 1) press.analogue = true;
  return press.seen && !press.analogue;
}

// Merges the input given by setInput with the keyboard axes and passes the result on. It uses
// physics_ unchecked; fixedUpdate calls it only when there is one.
void VehicleController::feedPhysics() {
  float v = 0, h = 0, handbrake = 0;
  // Otherwise the axes count as 0, while input from setInput still goes through, which is how a
  // vehicle with aiDriven_ set can be steered.
  if (keyboardInput_ && canControl_ && !aiDriven_ && !isMainMenu) {
    const eng::Input& in = engine().input();
    v = clampSteer(in.axis("Vertical"));
    h = clampSteer(in.axis("Horizontal"));
    handbrake = clamp01(in.axis("Handbrake"));
  }
  // Also called with 0 while the keyboard is shut out, so a key held at that moment is recorded as
  // released.
  const bool keyPedal = onOffPress(vertical_, v), keySteer = onOffPress(horizontal_, h);
  const Source throttle = larger({std::max(v, 0.f), keyPedal}, {throttle_, onOff_.pedals});
  const Source brake = larger({std::max(-v, 0.f), keyPedal}, {brake_, onOff_.pedals});
  // The steering adds up; it is eased when the one source that steers is on/off, or either is.
  const bool keys = h != 0, given = steer_ != 0;
  DriverInput driver;
  driver.throttle = pedalSteps(throttle.value);
  driver.brake = pedalSteps(brake.value);
  driver.handbrake = pedalSteps(std::max(handbrake_, handbrake));
  // The sum can pass full lock; steerSteps limits it, so 0.8 + 0.6 gives 127.
  driver.steer = steerSteps(steer_ + h);
  driver.boost = boost_;
  driver.easedThrottle = throttle.onOff;
  driver.easedBrake = brake.onOff;
  // One steering source decides alone; with both or neither, either being on/off is enough to
  // ease.
  driver.easedSteer = keys == given ? keySteer || onOff_.steer : (keys ? keySteer : onOff_.steer);
  if (canControl_ && !aiDriven_ && !isMainMenu)
    if (TapSlot* slot = engine().services().get<TapSlot>()) slot->tap(*this, driver);
  // Rebuilt from the whole steps and not from the raw values, so the physics gets exactly the
  // numbers the tap was shown.
  VehicleInput in;
  in.throttle = driver.throttle / 255.f;
  in.brake = driver.brake / 255.f;
  in.handbrake = driver.handbrake / 255.f;
  // Dividing by 127 makes full steps exactly 1 or -1; the clamp catches -128, which would be about
  // -1.008.
  in.steer = std::clamp(driver.steer / 127.f, -1.f, 1.f);
  in.boost = driver.boost;
  in.onOffThrottle = driver.easedThrottle;
  in.onOffBrake = driver.easedBrake;
  in.onOffSteer = driver.easedSteer;
  // Only stores the input; the physics uses it when the world next steps the vehicle.
  physics_->setInput(in);
}

// started_ is set even if the build fails, and problem_ then holds back further tries.
void VehicleController::start() {
  started_ = true;
  build();
}

// Null as soon as the Rigidbody is gone, disabled or on another body, even though physics_ lasts
// until the next fixedUpdate. Whatever reads or moves the chassis must come through here, because
// VehiclePhysics holds a bare pointer to it.
VehiclePhysics* VehicleController::alive() const {
  if (!physics_) return nullptr;
  eng::Rigidbody* rb = rb_.get();
  if (!rb || !rb->isActiveAndEnabled() || eng::physics_access::bulletBody(*rb) != body_)
    return nullptr;
  return physics_.get();
}

void VehicleController::fixedUpdate() {
  if (!started_ || !problem_.empty()) return;
  eng::Rigidbody* rb = rigidbody();
  const bool bodyOn = rb && rb->isActiveAndEnabled();
  // The Rigidbody went away, or came back with a new body: let go of the old one at once.
  if (physics_ && !alive()) teardown();
  // A body that was swapped is rebuilt in the same step. While the Rigidbody is off the vehicle
  // just waits, without reporting a problem.
  if (!physics_ && bodyOn && !build()) return;
  if (!physics_) return;
  feedPhysics();
}

void VehicleController::lateUpdate() {
  updateLights();
}

// Called from awake, so lamps added or renamed later are not picked up by it.
void VehicleController::findLamps() {
  // Lamps are found by object name so prefabs stay plain data: Headlight*, BrakeLight*,
  // ReverseLight*, IndicatorLeft*, IndicatorRight*.
  lamps_.clear();
  for (eng::MeshRenderer* m : gameObject().getComponentsInChildren<eng::MeshRenderer>(true)) {
    const std::string& n = m->gameObject().name();
    Lamp lamp{m, nullptr, LampRole::Head};
    // rfind with position 0 tests for a prefix, and case counts: "HeadlightL" matches,
    // "LeftHeadlight" does not.
    if (n.rfind("Headlight", 0) == 0)
      lamp.role = LampRole::Head;
    else if (n.rfind("BrakeLight", 0) == 0)
      lamp.role = LampRole::Brake;
    else if (n.rfind("ReverseLight", 0) == 0)
      lamp.role = LampRole::Reverse;
    else if (n.rfind("IndicatorLeft", 0) == 0)
      lamp.role = LampRole::Left;
    else if (n.rfind("IndicatorRight", 0) == 0)
      lamp.role = LampRole::Right;
    else
      continue;
    if (lamp.role == LampRole::Head) lamp.light = m->gameObject().getComponent<eng::Light>();
    lamps_.push_back(lamp);
  }
}

// Runs without physics too: beams and indicators still work, while brake and reverse count as off.
void VehicleController::updateLights() {
  // Lit for the first 0.4 s of every 0.8 s: at 2.1 s the remainder is 0.5, so dark. The engine's
  // clock keeps left and right in step.
  const bool blink = std::fmod(engine().time().time(), 0.8) < 0.4;
  const bool braking = physics_ && physics_->brakeInput() > 0.05f;
  const bool reversing = physics_ && physics_->direction() < 0;
  const bool left = indicators_ == IndicatorMode::Left || indicators_ == IndicatorMode::All;
  const bool right = indicators_ == IndicatorMode::Right || indicators_ == IndicatorMode::All;
  for (const Lamp& lamp : lamps_) {
    eng::MeshRenderer* m = lamp.renderer.get();
    // The renderer may have been destroyed since findLamps.
    if (!m) continue;
    float level = 0;
    eng::Color lit;
    switch (lamp.role) {
      case LampRole::Head:
        level = highBeam_ ? 1.f : (lowBeam_ ? 0.6f : 0.f);
        lit = {1.f, 0.95f, 0.8f, 1.f};
        if (eng::Light* l = lamp.light.get())
          l->intensity = highBeam_ ? 2.f : (lowBeam_ ? 1.f : 0.f);
        break;
      case LampRole::Brake:
        // The brake lamps double as tail lamps: 0.35 with either beam on, full when braking.
        level = braking ? 1.f : (lowBeam_ || highBeam_ ? 0.35f : 0.f);
        lit = {1.f, 0.05f, 0.02f, 1.f};
        break;
      case LampRole::Reverse:
        level = reversing ? 0.9f : 0.f;
        lit = {0.95f, 0.95f, 0.95f, 1.f};
        break;
      case LampRole::Left:
      case LampRole::Right:
        level = ((lamp.role == LampRole::Left ? left : right) && blink) ? 1.f : 0.f;
        lit = {1.f, 0.55f, 0.f, 1.f};
        break;
    }
    m->emissive = {lit.r * level, lit.g * level, lit.b * level, 1.f};
  }
}

// ---------------------------------------------------------------------------------------------
// Engine, gears, assists

EngineState VehicleController::engineState() const {
  // Before the physics exists this answers with the state that build will give it.
  return physics_ ? physics_->drivetrain().state()
                  : (engineRunningAtStart_ ? EngineState::Running : EngineState::Off);
}

// Without physics the engine calls are dropped and not remembered, unlike the assist flags.
void VehicleController::toggleEngine() {
  if (physics_) physics_->toggleEngine();
}
void VehicleController::startEngine() {
  if (physics_) physics_->drivetrain().start();
}
void VehicleController::stopEngine() {
  if (physics_) physics_->drivetrain().stop();
}

bool VehicleController::semiAutomatic() const {
  return semiAutomatic_;
}
void VehicleController::setSemiAutomatic(bool on) {
  semiAutomatic_ = on;
  applyAssists();
}

void VehicleController::startGearChange(int target) {
  if (!physics_) return;
  startRoutine(ChangingGear(target, false));
}

// Gear 0 is the first forward gear and -1 reverse. A car already in or changing to a forward gear
// keeps it.
void VehicleController::startDrive() {
  if (!physics_) return;
  startRoutine(ChangingGear(0, true));
}

eng::Routine VehicleController::ChangingGear(int target, bool keepForward) {
  // Valid only up to the first co_await: the physics may be gone when the routine resumes, which
  // is why the loop tests physics_ each time.
  const Gearbox& box = physics_->gearbox();
  // With keepForward, a target gear of 2 out of park is left alone; from park or from -1 the
  // change to `target` is made.
  if (!(keepForward && !box.inPark() && box.targetGear() >= 0)) physics_->changeGear(target);
  while (physics_ && physics_->changingGear()) co_await eng::NextFrame{};
}

// Without physics this is 0, the same number as the first forward gear.
int VehicleController::currentGear() const {
  return physics_ ? physics_->gear() : 0;
}
bool VehicleController::changingGear() const {
  return physics_ && physics_->changingGear();
}

// speedKmh is 0 without a usable body, so this is then true; shiftToPark therefore tests physics_
// itself.
bool VehicleController::canEngagePark() const {
  return speedKmh() < kParkMaxKmh;
}

bool VehicleController::shiftToPark() {
  if (!physics_ || !canEngagePark()) return false;
  physics_->gearbox().engagePark();  // a change under way ends, and its ChangingGear with it
  return true;
}

GearSelector VehicleController::gearSelector() const {
  return physics_ ? physics_->gearbox().selector() : GearSelector::Drive;
}

// The flags live here, so buttons can read and set them before the physics exists.
bool VehicleController::abs() const {
  return abs_;
}
void VehicleController::setAbs(bool on) {
  abs_ = on;
  applyAssists();
}
bool VehicleController::esp() const {
  return esp_;
}
void VehicleController::setEsp(bool on) {
  esp_ = on;
  applyAssists();
}
bool VehicleController::tcs() const {
  return tcs_;
}
void VehicleController::setTcs(bool on) {
  tcs_ = on;
  applyAssists();
}
bool VehicleController::steeringAssist() const {
  return steeringAssist_;
}
void VehicleController::setSteeringAssist(bool on) {
  steeringAssist_ = on;
  applyAssists();
}
// The one place where the assist flags reach the physics: the setters call it after a change, and
// build for each new VehiclePhysics. Before there is one, the flags simply wait.
void VehicleController::applyAssists() {
  if (!physics_) return;
  physics_->absEnabled = abs_;
  physics_->espEnabled = esp_;
  physics_->tcsEnabled = tcs_;
  physics_->steeringAssist = steeringAssist_;
  physics_->setSemiAutomatic(semiAutomatic_);
}
bool VehicleController::absActing() const {
  return physics_ && physics_->absActing();
}
bool VehicleController::espActing() const {
  return physics_ && physics_->espActing();
}

// ---------------------------------------------------------------------------------------------
// Readouts

float VehicleController::engineRPM() const {
  return physics_ ? physics_->rpm() : 0.f;
}
float VehicleController::speedKmh() const {
  VehiclePhysics* p = alive();
  return p ? p->speedKmh() : 0.f;
}
float VehicleController::forwardSpeed() const {
  VehiclePhysics* p = alive();
  return p ? p->forwardSpeed() : 0.f;
}
// `speed` is in m/s, as forwardSpeed gives it, not km/h. The lock already includes maxSteerDeg_.
float VehicleController::steerLockDeg(float speed) const {
  VehiclePhysics* p = alive();
  return p ? glm::degrees(p->maxSteerAngle(speed)) : 0.f;
}
// A figure from the tuning, not a measurement; build does not adjust it for brakeScale_ or
// gripScale_.
float VehicleController::brakingDistance50() const {
  VehiclePhysics* p = alive();
  return p ? p->tuning().brake50to0MaxM : 0.f;
}
int VehicleController::direction() const {
  return physics_ ? physics_->direction() : 1;
}
float VehicleController::throttleInput() const {
  return physics_ ? physics_->throttleInput() : 0.f;
}
float VehicleController::brakeInput() const {
  return physics_ ? physics_->brakeInput() : 0.f;
}
float VehicleController::handbrakeInput() const {
  return physics_ ? physics_->handbrakeInput() : 0.f;
}
// Reads 0 as soon as control is taken away, whatever steering the physics still holds.
float VehicleController::steerInput() const {
  return physics_ && physics_->canControl() ? physics_->steerInput() : 0.f;
}
float VehicleController::steerAngleDeg() const {
  return physics_ ? glm::degrees(physics_->steerAngle()) : 0.f;
}
bool VehicleController::hasBoost() const {
  return physics_ && physics_->hasBoost();
}
bool VehicleController::hasTurbo() const {
  return physics_ && physics_->hasTurbo();
}
float VehicleController::turboBoost() const {
  return physics_ ? physics_->turboBoost() : 0.f;
}
float VehicleController::boostAmount() const {
  return physics_ ? physics_->boostAmount() : 0.f;
}

// The transform is set first because the body's pose is worked out from it below. Without live
// physics only the transform and the velocities change.
void VehicleController::teleport(glm::vec3 position, glm::quat rotation) {
  transform().setPositionAndRotation(position, rotation);
  eng::Rigidbody* rb = rigidbody();
  if (rb && !rb->isKinematic()) {
    rb->setVelocity(glm::vec3(0.f));
    rb->setAngularVelocity(glm::vec3(0.f));
  }
  // Moves the Bullet body at once and clears its forces, wheel spin and steering, so nothing from
  // the old place acts on the new one.
  if (VehiclePhysics* p = alive())
    p->reset(bodyPoseOf(transform(), rb ? rb->centerOfMass() : glm::vec3(0.f)));
}

}  // namespace vehiclekit
