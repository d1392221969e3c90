/// LookAt and Cam2Follow: late every frame, turn the object to face a target (world up). LookAt
/// watches a transform, Cam2Follow an object (in the game an AI vehicle). A missing target leaves
/// the object as it is. Main thread.
#pragma once

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"

namespace eng {
class GameObject;
}

class LookAt : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<LookAt>& t);
  eng::Ref<eng::GameObject> target;

 protected:
  void lateUpdate() override;
};

class Cam2Follow : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<Cam2Follow>& t);
  eng::Ref<eng::GameObject> aiTrain;

 protected:
  void lateUpdate() override;
};
