/// Graphics quality state. Game code writes it; the renderer reads it each frame.
/// Level 0 is the game's own look, everything on, and the state a new engine starts in; levels
/// 1 (cheapest) to 5 (everything on) are the steps a player may choose from the dashboard.
#pragma once

namespace eng {

struct QualitySettings {
  int level = 0;  ///< index into the quality table, 0 to 5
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
