/// CustomCamOrbit, the orbit view: while the shared RotateIt switch is on, dragging ("Mouse X",
/// "Mouse Y") turns the object's local rotation towards a yaw and pitch kept inside limits. The
/// camera manager resets every orbit view to its rest rotation on each view change. Main thread.
#pragma once

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"

namespace eng {
class GameObject;
}

class CustomCamOrbit : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<CustomCamOrbit>& t);

  /// Local rotation = that of defaultRotationReferance; the orbit angles stay as they are.
  void resetRotation();
  void rotateIt(bool on);
  /// Wraps once below -360 or above 360, then clamps to [min, max].
  static float ClampAngle(float angle, float min, float max);

  eng::Ref<eng::GameObject> defaultRotationReferance;
  float mouseX = 0.f;
  float mouseY = 0.f;
  /// Shared by every orbit view: dragging turns them only while it is on.
  static inline bool RotateIt = false;
  float xSpeed = 250.f;
  float ySpeed = 120.f;
  float yMinLimit = -20.f;
  float yMaxLimit = 80.f;
  float xMinLimit = -20.f;
  float xMaxLimit = 80.f;
  float x = 0.f;
  float y = 0.f;
  float xAxis = 0.f;
  float yAxis = 0.f;

 protected:
  void start() override;
  void lateUpdate() override;
};
