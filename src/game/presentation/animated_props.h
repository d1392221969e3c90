/// Scene decoration that moves with game time and nothing else: a constant spinner
/// (SimpleRotator), a scrolling texture (scrollTexture) and a pendulum swing (Blob). All stand
/// still while the time scale is 0. Main thread.
#pragma once

#include <glm/vec3.hpp>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"
#include "platform/render.h"

namespace eng {
class GameObject;
}

/// Turns by direction x frame time x rotationSpeed degrees per frame, in local space.
class SimpleRotator : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<SimpleRotator>& t);

  float rotationSpeed = 10.f;
  glm::vec3 direction{0.f};

 protected:
  void update() override;
};

/// Sets the texture offset of quadObject's renderer to -(game time x speed), recomputed every
/// frame, so the texture's repeat makes it loop.
class scrollTexture : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<scrollTexture>& t);

  eng::Ref<eng::GameObject> quadObject;
  eng::Ref<eng::MeshRenderer> quadRenderer;
  float scrollSpeed_X = 0.f;
  float scrollSpeed_Y = 0.8f;

 protected:
  void start() override;
  void update() override;
};

/// Local rotation = (0, 0, MaxAngleDeflection x sin(game time x SpeedOfPendulum)) every frame, and
/// in every fixed step at the step's time (Time::fixedTime), so that colliders it swings stand
/// where they would at any frame rate.
class Blob : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<Blob>& t);

  float MaxAngleDeflection = 30.f;
  float SpeedOfPendulum = 1.1f;

 protected:
  void fixedUpdate() override;
  void update() override;

 private:
  void swingTo(double time);
};
