// PhysicsWorld: contacts gathered after each step and dispatched as enter, stay and exit hooks.

#include <limits>

#include "engine/lifecycle.h"
#include "engine/physics_world.h"
#include "engine/physics_world_slots.h"

namespace eng {

using namespace physics_parts;

namespace {

std::pair<const Collider*, const Collider*> key(const Collider* a, const Collider* b) {
  return a < b ? std::pair{a, b} : std::pair{b, a};
}

glm::vec3 pointVelocity(const PhysicsBodySlot* b, const btVector3& point) {
  if (!b) return glm::vec3(0.f);
  return toGlm(b->linearBefore + b->angularBefore.cross(point - b->originBefore));
}

}  // namespace

void PhysicsWorld::gatherCollisions(std::vector<Pair>& out) {
  out.clear();
  PairIndex& index = pairIndex_;
  index.clear();
  std::vector<btScalar>& deepest = deepest_;
  deepest.clear();
  for (int i = 0, n = dispatcher_->getNumManifolds(); i < n; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    for (int j = 0, points = m->getNumContacts(); j < points; ++j) {
      const btManifoldPoint& p = m->getContactPoint(j);
      Collider* a = colliderOf(m->getBody0(), p.m_partId0, p.m_index0, p.getPositionWorldOnA());
      Collider* b = colliderOf(m->getBody1(), p.m_partId1, p.m_index1, p.getPositionWorldOnB());
      if (!a || !b || a == b || a->isTrigger() || b->isTrigger()) continue;
      auto [at, fresh] = index.tryEmplace(key(a, b), out.size());
      if (fresh) {
        Pair pair{a, b};
        pair.velocityA = pointVelocity(a->slot_->body, p.getPositionWorldOnA());
        pair.velocityB = pointVelocity(b->slot_->body, p.getPositionWorldOnB());
        out.push_back(pair);
        deepest.push_back(std::numeric_limits<btScalar>::max());
      }
      Pair& pair = out[at];
      bool flipped = pair.a != a;
      pair.impulse += float(p.getAppliedImpulse());
      if (p.getDistance() < deepest[at]) {
        deepest[at] = p.getDistance();
        pair.point = toGlm((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
        // Bullet's normal points from body1 towards body0.
        pair.normalOnA = toGlm(p.m_normalWorldOnB) * (flipped ? -1.f : 1.f);
      }
    }
  }
}

// Only what moves asks the world what it overlaps: every body, and every trigger on a body. A
// static trigger hears of its overlaps from them, since nothing static ever sets one off; asking
// from each static trigger instead made a pile of them (a level of coins in one spot) cost the
// square of their number each step.
void PhysicsWorld::gatherTriggers(std::vector<Pair>& out) {
  struct Overlaps : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self;
    const PhysicsBodySlot* selfBody;
    const PhysicsWorld* world;
    bool staticTriggersOnly = false;  // a body's question: only static triggers count
    std::vector<std::pair<Collider*, Collider*>> found;  // (self's collider, the other)
    // Pairs that would be dropped below are refused here, before Bullet's narrow phase runs:
    // a wheel's sensor sits inside its own car, whose compound shape is costly to test.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o == self) return false;
      const PhysicsBodySlot* otherBody = nullptr;
      if (o->getUserIndex() == kTagBody) {
        otherBody = static_cast<const PhysicsBodySlot*>(o->getUserPointer());
      } else if (o->getUserIndex() == kTagCollider) {
        auto* slot = static_cast<const PhysicsColliderSlot*>(o->getUserPointer());
        if (staticTriggersOnly) return !slot->body && slot->collider->isTrigger();
        otherBody = slot->body;
      } else {
        return false;
      }
      return !staticTriggersOnly && otherBody != selfBody;
    }
    btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper* w0, int part0,
                             int i0, const btCollisionObjectWrapper* w1, int part1,
                             int i1) override {
      const bool selfFirst = w0->getCollisionObject() == self;
      Collider* mine =
          selfFirst
              ? world->colliderOf(w0->getCollisionObject(), part0, i0, p.getPositionWorldOnA())
              : world->colliderOf(w1->getCollisionObject(), part1, i1, p.getPositionWorldOnB());
      Collider* other =
          selfFirst
              ? world->colliderOf(w1->getCollisionObject(), part1, i1, p.getPositionWorldOnB())
              : world->colliderOf(w0->getCollisionObject(), part0, i0, p.getPositionWorldOnA());
      const std::pair<Collider*, Collider*> pair{mine, other};
      if (mine && other && std::find(found.begin(), found.end(), pair) == found.end())
        found.push_back(pair);
      return 0;
    }
  };
  auto ask = [this](btCollisionObject* self, const PhysicsBodySlot* body, bool staticOnly) {
    Overlaps overlaps;
    overlaps.self = self;
    overlaps.selfBody = body;
    overlaps.world = this;
    overlaps.staticTriggersOnly = staticOnly;
    world_->contactTest(self, overlaps);
    return std::move(overlaps.found);
  };
  auto tell = [](Collider* staticTrigger, Collider* other) {
    auto& list = staticTrigger->slot_->touching;
    if (std::find(list.begin(), list.end(), other) == list.end()) list.push_back(other);
  };

  for (auto& b : bodies_)
    if (b->inWorld && b->body)
      for (auto [mine, trigger] : ask(b->body.get(), b.get(), true)) tell(trigger, mine);
  for (auto& s : colliders_) {
    PhysicsColliderSlot& slot = *s;
    if (!slot.object || !slot.collider->isTrigger() || !slot.body) continue;
    for (auto [mine, other] : ask(slot.object.get(), slot.body, false)) {
      slot.touching.push_back(other);
      if (!other->slot_->body && other->isTrigger()) tell(other, mine);
    }
  }

  out.clear();
  PairIndex& index = pairIndex_;
  index.clear();
  for (auto& s : colliders_) {
    PhysicsColliderSlot& slot = *s;
    if (!slot.object || !slot.collider->isTrigger()) continue;
    for (Collider* other : slot.touching) {
      PhysicsBodySlot* otherBody = other->slot_->body;
      // Static against static never reports; nor do two parts of the same body.
      if (!slot.body && !otherBody) continue;
      if (slot.body && slot.body == otherBody) continue;
      if (index.tryEmplace(key(slot.collider, other), out.size()).second)
        out.push_back(Pair{slot.collider, other});
    }
    slot.touching.clear();
  }
}

void PhysicsWorld::dropPairs(Collider* c) {
  auto involves = [c](const Pair& p) { return p.a == c || p.b == c; };
  std::erase_if(triggerPairs_, involves);
  std::erase_if(collisionPairs_, involves);
}

void PhysicsWorld::diff(bool trigger, std::vector<Pair>& previous, std::vector<Pair>& current,
                        std::vector<Event>& events) {
  // Each pair of the last step is marked 1 while it has not been seen again in this one.
  PairIndex& before = pairIndex_;
  before.clear();
  for (const Pair& p : previous) before.tryEmplace(key(p.a, p.b), 1);
  for (const Pair& p : current) {
    std::size_t* unseen = before.find(key(p.a, p.b));
    bool stays = unseen && *unseen;
    if (stays) *unseen = 0;
    events.push_back(
        {trigger, stays ? Phase::Stay : Phase::Enter, p, p.a->handle(), p.b->handle()});
  }
  for (const Pair& p : previous)
    if (std::size_t* unseen = before.find(key(p.a, p.b)); unseen && *unseen)
      events.push_back({trigger, Phase::Exit, p, p.a->handle(), p.b->handle()});
  previous.swap(current);  // the old list's buffer is reused by the next step's gathering
}

void PhysicsWorld::dispatch(const std::vector<Event>& events) {
  // Hooks may disable, deactivate or destroy anything, so every call re-checks that both colliders
  // are still alive and in this world, and that the receiving component still runs.
  auto live = [this](const Event& e) {
    return Object::resolve(e.ha) == e.pair.a && Object::resolve(e.hb) == e.pair.b &&
           e.pair.a->world_ == this && e.pair.b->world_ == this;
  };
  auto deliver = [&](const Event& e, Collider& self, Collider& other, const Collision* collision) {
    Rigidbody* body = self.slot_ && self.slot_->body ? self.slot_->body->rigidbody : nullptr;
    Handle receivers[2] = {
        self.gameObject().handle(),
        body && &body->gameObject() != &self.gameObject() ? body->gameObject().handle() : Handle{}};
    for (Handle h : receivers) {
      // GameObject is final: an exact type test answers what a dynamic_cast would, cheaply.
      Object* resolved = Object::resolve(h);
      if (!resolved || typeid(*resolved) != typeid(GameObject)) continue;
      auto* object = static_cast<GameObject*>(resolved);
      std::size_t count = object->components().size();
      for (std::size_t i = 0; i < count && i < object->components().size(); ++i) {
        if (!live(e)) return;
        Component& c = *object->components()[i];
        if (!Lifecycle::isLive(c)) continue;
        if (e.trigger) {
          switch (e.phase) {
            case Phase::Enter:
              Lifecycle::guarded(c, "trigger enter", [&] { c.onTriggerEnter(other); });
              break;
            case Phase::Stay:
              Lifecycle::guarded(c, "trigger stay", [&] { c.onTriggerStay(other); });
              break;
            case Phase::Exit:
              Lifecycle::guarded(c, "trigger exit", [&] { c.onTriggerExit(other); });
              break;
          }
        } else {
          switch (e.phase) {
            case Phase::Enter:
              Lifecycle::guarded(c, "collision enter", [&] { c.onCollisionEnter(*collision); });
              break;
            case Phase::Stay:
              Lifecycle::guarded(c, "collision stay", [&] { c.onCollisionStay(*collision); });
              break;
            case Phase::Exit:
              Lifecycle::guarded(c, "collision exit", [&] { c.onCollisionExit(*collision); });
              break;
          }
        }
      }
      if (!live(e)) return;
    }
  };
  auto collisionFor = [](const Pair& p, bool forA) {
    Collider* other = forA ? p.b : p.a;
    Collision c;
    c.collider = other;
    c.gameObject = &other->gameObject();
    c.rigidbody = other->slot_ && other->slot_->body ? other->slot_->body->rigidbody : nullptr;
    c.point = p.point;
    c.normal = forA ? p.normalOnA : -p.normalOnA;
    c.relativeVelocity = forA ? p.velocityA - p.velocityB : p.velocityB - p.velocityA;
    c.impulse = p.impulse;
    return c;
  };
  for (const Event& e : events) {
    if (!live(e)) continue;
    Collision forA, forB;
    if (!e.trigger) {
      forA = collisionFor(e.pair, true);
      forB = collisionFor(e.pair, false);
    }
    deliver(e, *e.pair.a, *e.pair.b, &forA);
    if (live(e)) deliver(e, *e.pair.b, *e.pair.a, &forB);
  }
}

}  // namespace eng
