/// The few points where the gameplay controllers reach the vehicle package (gear button, wheels)
/// and the physics bodies (kinematic switch, velocity change, collider switch, contact sides).
/// Everything else in gameplay is plain engine code. The links are process-wide and stateless;
/// tests may install their own (installGameplayLinksForTests) and must restore the default.
#pragma once

#include <glm/vec3.hpp>
#include <optional>
#include <vector>

namespace eng {
class Collider;
class Component;
class Engine;
class GameObject;
struct Collision;
}  // namespace eng

namespace game {

class GameplayLinks {
 public:
  virtual ~GameplayLinks() = default;

  /// The first gear button (UIDashboardButton) the engine finds; null when there is none.
  virtual eng::Component* findGearButton(eng::Engine& engine) = 0;
  /// The button's gearDirection: 0 drive, 1 reverse, 2 park.
  virtual int gearDirection(eng::Component& gearButton) = 0;
  /// The button's GearDir(gear): records and applies the gear.
  virtual void gearDir(eng::Component& gearButton, int gear) = 0;
  /// isParked of each wheel of the vehicle controller on `car` (or below it), in wheel order;
  /// nullopt when `car` carries no vehicle controller.
  virtual std::optional<std::vector<bool>> wheelsParked(eng::GameObject& car) = 0;

  /// Makes the object's rigid body kinematic; false when it has none.
  virtual bool makeKinematic(eng::GameObject& object) = 0;
  /// An instantaneous velocity change in the body's own frame, whatever its mass.
  virtual bool addLocalVelocityChange(eng::GameObject& object, glm::vec3 change) = 0;
  /// Switches off the object's own collider; false when it has none.
  virtual bool disableCollider(eng::GameObject& object) = 0;

  virtual eng::GameObject* objectOf(eng::Collider& collider) = 0;
  virtual eng::GameObject* otherObjectOf(const eng::Collision& collision) = 0;
};

/// The links in use: the package's and the engine's, unless a test installed its own.
GameplayLinks& gameplayLinks();
/// Test only: `links` replaces the default until called again with null.
void installGameplayLinksForTests(GameplayLinks* links);

}  // namespace game
