#include "platform/quality.h"

#include <algorithm>

namespace eng {

void QualitySettings::setLevel(int newLevel) {
  level = std::clamp(newLevel, 0, 5);
  if (level == 0) {
    // The start-up code switches every device to level 0 and lowers it only where memory is
    // short, so level 0 has to be the look the game is made to have.
    *this = QualitySettings{};
    return;
  }
  textureLimit = level == 1 ? 1 : 0;
  pixelLights = level;
  shadows = level >= 2;
  softShadows = level >= 4;
}

}  // namespace eng
