/// CabinView: the view from the driver's seat looks out through clear windows. While its object is
/// active it switches off the renderers of the named parts of the car its VehicleRig follows (the
/// tinted glass and the dark cabin block that stand for the inside when seen from outside), and
/// switches them back on when the object goes inactive or away. Main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"

namespace eng {
class MeshRenderer;
}

class CabinView : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<CabinView>& t);

  /// Paths, from the car, of its parts drawn for the outside only.
  std::vector<std::string> outsideOnly;

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  std::vector<eng::Ref<eng::MeshRenderer>> hidden_;
};
