#include "game/menus/device_spec.h"

#include "platform/engine.h"

namespace {

constexpr int kSmallDeviceMB = 1200;   // up to here: an eighth of the texture resolution
constexpr int kMediumDeviceMB = 2048;  // up to here: a quarter

}  // namespace

void Device_Spec::reflect(eng::TypeBuilder<Device_Spec>&) {}

// 1200 MB itself falls between the two reduced rows as they are written ("m < 1200" and
// "1200 < m"); it belongs with the small devices, which need the saving most.
std::optional<int> Device_Spec::textureLimitFor(int memoryMB) {
  if (memoryMB <= kSmallDeviceMB) return 3;
  if (memoryMB <= kMediumDeviceMB) return 2;
  return std::nullopt;
}

void Device_Spec::awake() {
  eng::QualitySettings& quality = engine().quality();
  quality.setLevel(0);
  if (std::optional<int> limit = textureLimitFor(engine().device().systemMemoryMB())) {
    quality.textureLimit = *limit;
    quality.pixelLights = 0;
    quality.shadows = false;
  }
}
