/// The small components that levels are built from: the finish pad (CheckCompletion), fail zones
/// (Failed), the win/fail relay (Orlu::EventHandler), obstacles, coins, the animation starter
/// (AiLvl3) and the traffic zone (MoveAi). They react to contacts with colliders tagged "Player" or
/// "SpeedLimiter"; contactEntered()/collisionEntered() take the other side's object, as the
/// physics hooks do. A fail zone or relay that raises its event names what it is, so that the
/// failed panel can say why the level ended.
#pragma once

#include <string>
#include <vector>

#include "game/shared/gameplay_roles.h"
#include "platform/component.h"
#include "platform/event.h"
#include "platform/reflect.h"
#include "platform/render.h"

namespace Managers {
class GameManager;
}
namespace vehiclekit {
class VehicleController;
}

/// Parameterless events raised by the triggers; the scenes wire their listeners.
class FailedEvent : public eng::Event {};
class MEvent : public eng::Event {};

/// Finish pad: parked, and green, while the player vehicle stands at rest (slow enough for park)
/// with every wheel on the parking base, yellow and not parked otherwise; decided in each fixed
/// step, so it changes at the same step at any frame rate. Moving clears it at once; otherwise the
/// wheels must agree for kSettleSeconds of game time before it changes either way, so a car coming
/// to rest, or with a wheel on the base's edge, does not blink.
class CheckCompletion : public game::FinishPad {
 public:
  static constexpr float kSettleSeconds = 0.25f;
  static void reflect(eng::TypeBuilder<CheckCompletion>& t);

  eng::Ref<Managers::GameManager> gameManager;
  eng::Ref<eng::GameObject> vehicle;  ///< the player's vehicle object, found on the first frame
  eng::Ref<eng::MeshRenderer> _thisObjMat;

 protected:
  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void update() override;

 private:
  void settle(bool onBase, bool atRest, float dt);

  eng::Ref<eng::GameObject> watched_;
  eng::Ref<vehiclekit::VehicleController> controller_;
  float disagreeFor_ = 0.f;  ///< game time the wheels have disagreed with `parked`
};

/// Fail zone: raises event01 each time a collider tagged "SpeedLimiter" enters it, with `reason`
/// as the words of a failure it causes.
class Failed : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<Failed>& t);
  void contactEntered(eng::GameObject& other);

  FailedEvent event01;
  std::string reason;  ///< "Out of bounds"; empty for a zone that fails nothing (a tunnel mouth)
  std::string group;   ///< the rule in the level's briefing ("the crossing on red")

 protected:
  void onTriggerEnter(eng::Collider& other) override;
};

namespace Orlu {

/// Win and fail relay: the first "Player" trigger contact raises winEvent, the first "Player"
/// collision raises gameFailEvent; each at most once in the object's life. A failure it causes
/// reads "You hit " and the label of the Obstacle on its object.
class EventHandler : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<EventHandler>& t);
  void contactEntered(eng::GameObject& other);
  void collisionEntered(eng::GameObject& other);

  eng::Event winEvent;
  eng::Event gameFailEvent;
  bool winevent = true;
  bool failEvent = true;

 protected:
  void onTriggerEnter(eng::Collider& other) override;
  void onCollisionEnter(const eng::Collision& collision) override;
};

}  // namespace Orlu

/// A solid piece that the player's car can run into. `label` names it ("the red car") and `group`
/// its kind ("parked cars") in words. A contact with "Player" counts one touch on the level's
/// tally, unless the car was already touching it within the last kTouchGap seconds of game time:
/// a car scraping along a wall touches it once.
class Obstacle : public eng::Component {
 public:
  static constexpr float kTouchGap = 0.5f;
  static void reflect(eng::TypeBuilder<Obstacle>& t);
  void collisionEntered(eng::GameObject& other);

  std::string label;
  std::string group;

 protected:
  void onCollisionEnter(const eng::Collision& collision) override;
  void onCollisionStay(const eng::Collision& collision) override;

 private:
  double lastContact_ = -1.0;  ///< game time of the last "Player" contact; -1: none yet
};

/// Coin: on a "Player" contact shows its first child (the pickup effect) and switches itself off
/// 0.5 s of game time (the fixed steps' clock) later. The coin balance is not touched; the level's
/// tally counts the coin once.
class CoinCollecter : public eng::Component {
 public:
  static constexpr double kPickupSeconds = 0.5;
  static void reflect(eng::TypeBuilder<CoinCollecter>& t);
  void contactEntered(eng::GameObject& other);

 protected:
  void onTriggerEnter(eng::Collider& other) override;
  void fixedUpdate() override;

 private:
  double pickedAt_ = -1.0;  ///< Time::fixedTime() of the pickup; below 0 while none runs
};

/// Switches on the "Animator" component of aiLvl3 on any contact.
class AiLvl3 : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<AiLvl3>& t);
  void contactEntered(eng::GameObject& other);

  eng::Ref<eng::GameObject> aiLvl3;

 protected:
  void onTriggerEnter(eng::Collider& other) override;
};

/// Traffic zone: the first "SpeedLimiter" contact runs the red phase, sends aiTrain off, turns the
/// light green and stops aiTrain again, all in game time (the fixed steps' clock, in the fixed
/// steps); the zone then stays quiet.
class MoveAi : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<MoveAi>& t);
  void contactEntered(eng::GameObject& other);
  bool fired() const { return fired_; }

  eng::Ref<eng::GameObject> aiTrain;
  eng::Ref<eng::GameObject> redLight, greenLight;
  float timeToStop = 0.f;
  float force = 0.f;
  float greenLightOnTime = 0.f;
  float aiWaitTime = 0.f;
  std::vector<eng::Ref<eng::GameObject>> trainTriggers;
  bool isBreak = false;
  MEvent eventSpeedZero;

 protected:
  void onTriggerEnter(eng::Collider& other) override;
  void fixedUpdate() override;

 private:
  /// Each stage waits its time (none, aiWaitTime, greenLightOnTime, timeToStop) before it acts.
  enum class Stage { Idle, Red, Moving, Green, Done };
  bool fired_ = false;
  Stage stage_ = Stage::Idle;
  double stageBegan_ = 0.0;  ///< Time::fixedTime() when the stage began
};
