/// Cameras that stand at stations or keep an offset: SwitchCamera steps a camera through four
/// station transforms, stickWithIt jumps to its normal or passenger-drop station on request, and
/// stickWithIt1 keeps a fixed world-space offset from a target. Stations and targets are scene
/// objects held by Ref; a missing one is skipped. Main thread.
#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"

namespace eng {
class GameObject;
}

/// Puts cameraMain on station x of pos every frame; Switch() moves to the next, and any x outside
/// 0..3 goes back to station 0.
class SwitchCamera : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<SwitchCamera>& t);
  void Switch();

  std::vector<eng::Ref<eng::GameObject>> pos;
  eng::Ref<eng::GameObject> cameraMain;
  int x = 0;

 protected:
  void update() override;
};

/// Moves its object at once onto station 0 (normal) or station 1 (passenger drop).
class stickWithIt : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<stickWithIt>& t);
  void CameraNormalPos();
  void CameraPassengerDropPos();

  std::vector<eng::Ref<eng::GameObject>> targetPosition;

 private:
  void moveTo(std::size_t station);
};

/// World position = the target's world position + adjustPosition, every frame; rotation untouched.
class stickWithIt1 : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<stickWithIt1>& t);

  eng::Ref<eng::GameObject> targetPosition;
  glm::vec3 adjustPosition{0.f};

 protected:
  void update() override;
};
