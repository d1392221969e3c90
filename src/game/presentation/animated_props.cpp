#include "game/presentation/animated_props.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/log.h"
#include "platform/object.h"

void SimpleRotator::reflect(eng::TypeBuilder<SimpleRotator>& t) {
  t.notSimulationState()
      .field("rotationSpeed", &SimpleRotator::rotationSpeed)
      .field("direction", &SimpleRotator::direction);
}

void SimpleRotator::update() {
  const glm::vec3 turn = direction * (engine().time().deltaTime() * rotationSpeed);
  if (turn != glm::vec3(0.f)) transform().rotate(turn);
}

void scrollTexture::reflect(eng::TypeBuilder<scrollTexture>& t) {
  t.field("quadObject", &scrollTexture::quadObject)
      .field("scrollSpeed_X", &scrollTexture::scrollSpeed_X)
      .field("scrollSpeed_Y", &scrollTexture::scrollSpeed_Y);
}

void scrollTexture::start() {
  eng::GameObject* quad = quadObject.get();
  // Looked up once and kept, so a quadObject assigned later is not picked up. A null result is
  // logged here once and makes update() return early.
  quadRenderer = quad ? quad->getComponent<eng::MeshRenderer>() : nullptr;
  if (!quadRenderer)
    eng::Log::error("GAME: scrollTexture: \"" + gameObject().path() +
                    "\": quadObject has no MeshRenderer; nothing scrolls");
}

void scrollTexture::update() {
  eng::MeshRenderer* renderer = quadRenderer.get();
  if (!renderer) return;
  // Recomputed from game time, not accumulated: the texture's repeat makes it loop.
  const double t = engine().time().time();
  renderer->material().textureOffset = {static_cast<float>(-t * scrollSpeed_X),
                                        static_cast<float>(-t * scrollSpeed_Y)};
}

void Blob::reflect(eng::TypeBuilder<Blob>& t) {
  t.notSimulationState()
      .field("MaxAngleDeflection", &Blob::MaxAngleDeflection)
      .field("SpeedOfPendulum", &Blob::SpeedOfPendulum);
}

void Blob::swingTo(double time) {
  const double angle = MaxAngleDeflection * std::sin(time * static_cast<double>(SpeedOfPendulum));
  transform().setLocalEulerAngles({0.f, 0.f, static_cast<float>(angle)});
}

// A pendulum can carry colliders (a level's swinging weight): each physics step meets it where the
// step's own time puts it, and each frame shows it where the frame's time does.
void Blob::fixedUpdate() {
  swingTo(engine().time().fixedTime());
}

void Blob::update() {
  swingTo(engine().time().time());
}
