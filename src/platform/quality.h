/// Graphics quality state. Game code writes it; the renderer reads it each frame.
#pragma once

namespace eng {

struct QualitySettings {
  int level = 5;  ///< index into the quality table, 0 (lowest) to 5
  int textureLimit =
      0;  ///< mip levels skipped for every texture: 0 full, 1 half, 2 quarter, 3 eighth
  int pixelLights = 4;  ///< extra per-pixel point lights; 0 turns them off
  bool shadows = true;
  /// Soft shadow edges (four filtered shadow-map taps) instead of one tap; on a software
  /// rasteriser the soft edge costs about a quarter of the 3D view.
  bool softShadows = true;

  /// Switches to a level of the table, resetting the other values to that level's defaults.
  void setLevel(int newLevel);
};

}  // namespace eng
