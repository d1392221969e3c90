#include "game/gameplay/gameplay_links.h"

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics.h"

namespace game {
namespace {

// Until the vehicle package is part of the build there is no gear button and no wheel to reach:
// those calls report that plainly.
class PackageLinks final : public GameplayLinks {
 public:
  eng::Component* findGearButton(eng::Engine&) override { return nullptr; }
  int gearDirection(eng::Component&) override { return 0; }
  void gearDir(eng::Component&, int) override {}
  std::optional<std::vector<bool>> wheelsParked(eng::GameObject&) override { return std::nullopt; }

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

GameplayLinks& gameplayLinks() {
  return installed ? *installed : packageLinks;
}

void installGameplayLinksForTests(GameplayLinks* links) {
  installed = links;
}

}  // namespace game
