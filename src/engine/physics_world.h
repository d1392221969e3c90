/// The physics world of one scene (Bullet). Minimal stand-in until the physics module lands.
#pragma once

namespace eng {

class Scene;

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Scene& scene) : scene_(scene) {}
  /// One fixed step: push moved transforms, step, pull poses, dispatch contacts.
  void fixedStep(float dt) { (void)dt; }

 private:
  Scene& scene_;
};

}  // namespace eng
