/// Device_Spec: lowers the graphics quality on devices with little memory, once, when its object
/// is created: quality level 0, then the texture limit, pixel lights and shadows of the device's
/// memory row. The renderer reads the result every frame.
#pragma once

#include <optional>

#include "platform/component.h"
#include "platform/reflect.h"

class Device_Spec : public eng::Component {
 public:
  Device_Spec() = default;
  static void reflect(eng::TypeBuilder<Device_Spec>& t);

  /// The global texture limit for a device of `memoryMB`: 3 up to 1200 MB, 2 up to 2048 MB, none
  /// (quality level 0 as it is) above. A reduced row also switches pixel lights and shadows off.
  static std::optional<int> textureLimitFor(int memoryMB);

 protected:
  void awake() override;
};
