/*
 * Forwards gameplay's vehicle calls to the vehicle package's functions and its physics calls to
 * the object's own components. gameplayLinks chooses between this default and a test's replacement
 * on every call, so callers that ask each time follow a switch.
 */
#include "game/gameplay/gameplay_links.h"

#include "game/vehicle/vehicle_links.h"
#include "platform/component.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics.h"

namespace game {
namespace {

class PackageLinks final : public GameplayLinks {
 public:
  eng::Component* findGearButton(eng::Engine& engine) override {
    return findDashboardGearButton(engine);
  }
  int gearDirection(eng::Component& gear) override { return dashboardGearDirection(gear); }
  void gearDir(eng::Component& gear, int g) override { dashboardGearDir(gear, g); }
  std::optional<std::vector<bool>> wheelsParked(eng::GameObject& car) override {
    return vehicleWheelsParked(car);
  }

  // False means the object has no body and nothing was changed; the other two switches below
  // report the same way.
  bool makeKinematic(eng::GameObject& object) override {
    auto* body = object.getComponent<eng::Rigidbody>();
    if (body) body->setKinematic(true);
    return body != nullptr;
  }
  bool addLocalVelocityChange(eng::GameObject& object, glm::vec3 change) override {
    auto* body = object.getComponent<eng::Rigidbody>();
    if (body) body->addRelativeVelocityChange(change);
    return body != nullptr;
  }
  bool disableCollider(eng::GameObject& object) override {
    auto* collider = object.getComponent<eng::Collider>();
    if (collider) collider->setEnabled(false);
    return collider != nullptr;
  }
  eng::GameObject* objectOf(eng::Collider& collider) override { return &collider.gameObject(); }
  eng::GameObject* otherObjectOf(const eng::Collision& collision) override {
    return collision.gameObject;
  }
};

PackageLinks packageLinks;
GameplayLinks* installed = nullptr;

}  // namespace

// Do not keep the returned reference across a change of links: it would still name the earlier
// ones.
GameplayLinks& gameplayLinks() {
  return installed ? *installed : packageLinks;
}

// The pointer is not owned, so the test's links must outlive their use. Null brings the default
// back.
void installGameplayLinksForTests(GameplayLinks* links) {
  installed = links;
}

}  // namespace game
