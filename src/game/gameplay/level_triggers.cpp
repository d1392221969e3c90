#include "game/gameplay/level_triggers.h"

#include "game/gameplay/game_manager.h"
#include "game/shared/pref_keys.h"
#include "platform/animator.h"
#include "platform/color.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/preferences.h"
#include "platform/vehicle.h"

namespace {

constexpr std::string_view kPlayerTag = "Player";
constexpr std::string_view kSpeedLimiterTag = "SpeedLimiter";

template <class C>
void forwardContact(C& component, eng::Collider& other) {
  component.contactEntered(other.gameObject());
}

eng::Rigidbody* bodyOf(const eng::Ref<eng::GameObject>& object) {
  eng::GameObject* o = object.get();
  return o ? o->getComponent<eng::Rigidbody>() : nullptr;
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

void CheckCompletion::update() {
  eng::GameObject* car = vehicle.get();
  if (!car) return;
  // The controller is looked up once per vehicle, not every frame: the search walks every part.
  if (controller_.isNull() || watched_ != vehicle) {
    watched_ = vehicle;
    controller_ = car->getComponentInChildren<vehiclekit::VehicleController>(true);
  }
  const vehiclekit::VehicleController* controller = controller_.get();
  if (!controller) return;
  eng::MeshRenderer* pad = _thisObjMat.get();
  for (const vehiclekit::VehicleWheel* wheel : controller->wheels()) {
    if (!wheel || !wheel->isParked) {
      if (pad) pad->material().color = eng::Color::yellow();
      parked = false;
      return;
    }
    parked = true;
    if (pad) pad->material().color = eng::Color::green();
  }
}

// ---- Failed

void Failed::reflect(eng::TypeBuilder<Failed>& t) {
  t.field("event01", &Failed::event01);
}

void Failed::onTriggerEnter(eng::Collider& other) {
  forwardContact(*this, other);
}

void Failed::contactEntered(eng::GameObject& other) {
  if (other.compareTag(kSpeedLimiterTag)) event01.invoke();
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
  if (!other.compareTag(kPlayerTag) || !winevent) return;
  winevent = false;  // cleared first, so a listener that re-enters cannot raise it twice
  winEvent.invoke();
}

void EventHandler::collisionEntered(eng::GameObject& other) {
  if (!other.compareTag(kPlayerTag) || !failEvent) return;
  failEvent = false;
  gameFailEvent.invoke();
}

}  // namespace Orlu

// ---- CoinCollecter

void CoinCollecter::reflect(eng::TypeBuilder<CoinCollecter>&) {}

void CoinCollecter::onTriggerEnter(eng::Collider& other) {
  forwardContact(*this, other);
}

void CoinCollecter::contactEntered(eng::GameObject& other) {
  if (!other.compareTag(kPlayerTag) || pickedAt_ >= 0.0) return;
  if (eng::GameObject* effect = gameObject().transform().child(0)) effect->setActive(true);
  pickedAt_ = engine().time().fixedTime();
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
