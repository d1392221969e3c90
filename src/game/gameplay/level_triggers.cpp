#include "game/gameplay/level_triggers.h"

#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_tally.h"
#include "game/shared/pref_keys.h"
#include "platform/animator.h"
#include "platform/color.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/preferences.h"
#include "platform/vehicle.h"

namespace {

constexpr std::string_view kPlayerTag = "Player";
constexpr std::string_view kSpeedLimiterTag = "SpeedLimiter";

// A template because the components share no base that declares contactEntered; any class with a
// matching public method fits.
template <class C>
void forwardContact(C& component, eng::Collider& other) {
  component.contactEntered(other.gameObject());
}

// Null both when the reference no longer resolves and when the object has no Rigidbody, so callers
// need a single test.
eng::Rigidbody* bodyOf(const eng::Ref<eng::GameObject>& object) {
  eng::GameObject* o = object.get();
  return o ? o->getComponent<eng::Rigidbody>() : nullptr;
}

// Raises a trigger's event with `reason` as what a failure among its listeners is for.
void raiseNaming(eng::Component& raiser, const eng::Event& event, const std::string& reason) {
  Managers::GameManager* gm =
      reason.empty() ? nullptr : raiser.engine().findObjectOfType<Managers::GameManager>();
  if (gm)
    gm->raiseFor(event, reason);
  else
    event.invoke();
}

void setAll(const std::vector<eng::Ref<eng::GameObject>>& objects, bool on) {
  for (auto& ref : objects)
    if (eng::GameObject* o = ref.get()) o->setActive(on);
}

}  // namespace

// ---- CheckCompletion

void CheckCompletion::reflect(eng::TypeBuilder<CheckCompletion>&) {}

// Creation, not the first frame: a pad on a level that the level controller switches on in its
// own first frame starts a frame later, after the gear button has already read the flag.
void CheckCompletion::awake() {
  parked = false;
}

void CheckCompletion::start() {
  gameManager = engine().findObjectOfType<Managers::GameManager>();
  if (Managers::GameManager* gm = gameManager.get()) {
    // The stored index is checked against carsArray before use. With three cars, 0 to 2 are
    // accepted, while -1 or 3 leaves vehicle unset and update returns early every frame.
    const int index = engine().prefs().getInt(game::keys::kPlayerCarSelected);
    if (index >= 0 && index < static_cast<int>(gm->carsArray.size()))
      vehicle = gm->carsArray[index];
    else
      eng::Log::error("GAME: CheckCompletion: \"PlayerCarSelected\" is " + std::to_string(index) +
                      ", outside carsArray; the pad watches no vehicle");
  } else {
    eng::Log::error(
        "GAME: CheckCompletion found no Managers::GameManager; the pad watches no vehicle");
  }
  _thisObjMat = getComponent<eng::MeshRenderer>();
}

// In the fixed steps: the autopilot's park, and a player's press replayed, read `parked` in a
// step, so it changes at the same step at any frame rate.
void CheckCompletion::fixedUpdate() {
  eng::GameObject* car = vehicle.get();
  if (!car) return;
  // The controller is looked up once per vehicle, not every step: the search walks every part.
  if (controller_.isNull() || watched_ != vehicle) {
    watched_ = vehicle;
    controller_ = car->getComponentInChildren<vehiclekit::VehicleController>(true);
  }
  const vehiclekit::VehicleController* controller = controller_.get();
  if (!controller) return;
  const std::vector<vehiclekit::VehicleWheel*> wheels = controller->wheels();
  if (wheels.empty()) return;
  bool onBase = true;
  for (const vehiclekit::VehicleWheel* wheel : wheels)
    if (!wheel || !wheel->isParked) {
      onBase = false;
      break;
    }
  settle(onBase, controller->canEngagePark(), engine().time().fixedDeltaTime());
}

// A pad that watches no car with wheels leaves its colour as it was, as it leaves `parked`.
void CheckCompletion::update() {
  const vehiclekit::VehicleController* controller = controller_.get();
  if (!vehicle.get() || !controller || controller->wheels().empty()) return;
  if (eng::MeshRenderer* pad = _thisObjMat.get())
    pad->material().color = parked ? eng::Color::green() : eng::Color::yellow();
}

// Parked means that park would win the level now. A car rolling through the bay is not parked,
// however its wheels lie; and a car at rest whose wheels report the base in one step and the road
// in the next (a wheel on the bay's edge) must not blink between the two, so the wheels have to
// agree for a moment before the state changes either way.
void CheckCompletion::settle(bool onBase, bool atRest, float dt) {
  if (!atRest) {
    parked = false;
    disagreeFor_ = 0.f;
    return;
  }
  if (onBase == parked) {
    disagreeFor_ = 0.f;
    return;
  }
  disagreeFor_ += dt;
  if (disagreeFor_ >= kSettleSeconds) {
    parked = onBase;
    disagreeFor_ = 0.f;
  }
}

// ---- Failed

void Failed::reflect(eng::TypeBuilder<Failed>& t) {
  t.field("event01", &Failed::event01)
      .field("reason", &Failed::reason)
      .field("group", &Failed::group);
}

void Failed::onTriggerEnter(eng::Collider& other) {
  forwardContact(*this, other);
}

void Failed::contactEntered(eng::GameObject& other) {
  if (other.compareTag(kSpeedLimiterTag)) raiseNaming(*this, event01, reason);
}

// ---- Orlu::EventHandler

namespace Orlu {

void EventHandler::reflect(eng::TypeBuilder<EventHandler>& t) {
  t.field("winEvent", &EventHandler::winEvent).field("gameFailEvent", &EventHandler::gameFailEvent);
}

void EventHandler::onTriggerEnter(eng::Collider& other) {
  forwardContact(*this, other);
}

void EventHandler::onCollisionEnter(const eng::Collision& collision) {
  if (eng::GameObject* o = collision.gameObject) collisionEntered(*o);
}

void EventHandler::contactEntered(eng::GameObject& other) {
  // winevent is the one-shot flag and winEvent the event itself; the names differ only in case.
  if (!other.compareTag(kPlayerTag) || !winevent) return;
  winevent = false;  // cleared first, so a listener that re-enters cannot raise it twice
  winEvent.invoke();
}

void EventHandler::collisionEntered(eng::GameObject& other) {
  if (!other.compareTag(kPlayerTag) || !failEvent) return;
  failEvent = false;
  const Obstacle* obstacle = getComponent<Obstacle>();
  raiseNaming(*this, gameFailEvent,
              obstacle && !obstacle->label.empty() ? "You hit " + obstacle->label : "");
}

}  // namespace Orlu

// ---- Obstacle

void Obstacle::reflect(eng::TypeBuilder<Obstacle>& t) {
  t.field("label", &Obstacle::label).field("group", &Obstacle::group);
}

void Obstacle::onCollisionEnter(const eng::Collision& collision) {
  if (eng::GameObject* o = collision.gameObject) collisionEntered(*o);
}

void Obstacle::onCollisionStay(const eng::Collision& collision) {
  if (collision.gameObject && collision.gameObject->compareTag(kPlayerTag))
    lastContact_ = engine().time().time();
}

void Obstacle::collisionEntered(eng::GameObject& other) {
  if (!other.compareTag(kPlayerTag)) return;
  const double now = engine().time().time();
  const bool fresh = lastContact_ < 0.0 || now - lastContact_ > kTouchGap;
  lastContact_ = now;
  if (!fresh) return;
  if (LevelTally* tally = LevelTally::of(gameObject())) tally->touched();
}

// ---- CoinCollecter

void CoinCollecter::reflect(eng::TypeBuilder<CoinCollecter>&) {}

void CoinCollecter::onTriggerEnter(eng::Collider& other) {
  forwardContact(*this, other);
}

void CoinCollecter::contactEntered(eng::GameObject& other) {
  if (!other.compareTag(kPlayerTag) || pickedAt_ >= 0.0) return;
  if (eng::GameObject* effect = gameObject().transform().child(0)) effect->setActive(true);
  pickedAt_ = engine().time().fixedTime();
  if (LevelTally* tally = LevelTally::of(gameObject())) tally->coinPicked();
}

// Its trigger leaves the physics world when the coin goes off: at a step the fixed steps' clock
// decides, not the frame that happens to end 0.5 s later.
void CoinCollecter::fixedUpdate() {
  if (pickedAt_ < 0.0 || engine().time().fixedTime() - pickedAt_ + 1e-6 < kPickupSeconds) return;
  pickedAt_ = -1.0;
  gameObject().setActive(false);
}

// ---- AiLvl3

void AiLvl3::reflect(eng::TypeBuilder<AiLvl3>& t) {
  t.field("aiLvl3", &AiLvl3::aiLvl3);
}

void AiLvl3::onTriggerEnter(eng::Collider& other) {
  forwardContact(*this, other);
}

// The other object is ignored on purpose of the signature: whatever touches the zone starts the
// animation. An unset target is passed over silently, while a target without an Animator is
// logged.
void AiLvl3::contactEntered(eng::GameObject&) {
  eng::GameObject* target = aiLvl3.get();
  if (!target) return;
  if (eng::Animator* animator = target->getComponent<eng::Animator>()) {
    animator->setEnabled(true);
    return;
  }
  eng::Log::error("GAME: AiLvl3: \"" + target->path() + "\" has no Animator to switch on");
}

// ---- MoveAi

void MoveAi::reflect(eng::TypeBuilder<MoveAi>& t) {
  t.field("aiTrain", &MoveAi::aiTrain)
      .field("redLight", &MoveAi::redLight)
      .field("greenLight", &MoveAi::greenLight)
      .field("timeToStop", &MoveAi::timeToStop)
      .field("force", &MoveAi::force)
      .field("greenLightOnTime", &MoveAi::greenLightOnTime)
      .field("aiWaitTime", &MoveAi::aiWaitTime)
      .field("trainTriggers", &MoveAi::trainTriggers)
      .field("isBreak", &MoveAi::isBreak)
      .field("eventSpeedZero", &MoveAi::eventSpeedZero);
}

void MoveAi::onTriggerEnter(eng::Collider& other) {
  forwardContact(*this, other);
}

void MoveAi::contactEntered(eng::GameObject& other) {
  // Switching the collider off ends the contacts; the flag also covers a zone without one.
  if (fired_ || !other.compareTag(kSpeedLimiterTag)) return;
  fired_ = true;
  if (eng::GameObject* red = redLight.get()) red->setActive(true);
  setAll(trainTriggers, true);
  stage_ = Stage::Red;
  stageBegan_ = engine().time().fixedTime();
  if (isBreak) eventSpeedZero.invoke();
  if (auto* collider = getComponent<eng::Collider>()) collider->setEnabled(false);
}

// The sequence waits on the clock of the fixed steps, and acts in them, so the AI vehicle sets off
// and stops at the same physics step at any frame rate.
void MoveAi::fixedUpdate() {
  const float waits[] = {0.f, aiWaitTime, greenLightOnTime, timeToStop};
  if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
  // The epsilon keeps a wait of whole steps from slipping to the next one.
  const double now = engine().time().fixedTime();
  if (now - stageBegan_ + 1e-6 < waits[static_cast<int>(stage_)]) return;
  stageBegan_ = now;
  switch (stage_) {
    case Stage::Red:
      if (eng::Rigidbody* body = bodyOf(aiTrain))
        body->addRelativeVelocityChange({0.f, 0.f, force});
      stage_ = Stage::Moving;
      break;
    case Stage::Moving:
      if (!redLight.isNull()) {
        if (eng::GameObject* green = greenLight.get()) green->setActive(true);
        if (eng::GameObject* red = redLight.get()) red->setActive(false);
      }
      setAll(trainTriggers, false);
      stage_ = Stage::Green;
      break;
    case Stage::Green:
      if (eng::Rigidbody* body = bodyOf(aiTrain)) body->setKinematic(true);
      stage_ = Stage::Done;
      break;
    case Stage::Idle:
    case Stage::Done:
      break;
  }
}
