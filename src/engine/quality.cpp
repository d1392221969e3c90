/*
 * Derives texture, light and shadow settings from one level clamped to 0..5; -3 becomes 0.
 */
#include "platform/quality.h"

#include <algorithm>

namespace eng {

void QualitySettings::setLevel(int newLevel) {
  level = std::clamp(newLevel, 0, 5);
  textureLimit = level <= 1 ? 1 : 0;
  pixelLights = level == 0 ? 0 : level;
  shadows = level >= 2;
  softShadows = level >= 4;
}

}  // namespace eng
