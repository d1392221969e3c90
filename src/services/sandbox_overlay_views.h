/// How the sandbox ads look: the prefabs assets/prefabs/ads/ (banner, medium_rectangle,
/// full_screen), built from the interface theme and widgets, with each ad's texts and network
/// colour laid over them. AdOverlay decides when they show; only this unit knows their parts.
#pragma once

#include "services/sandbox_overlay.h"

namespace eng {
class Button;
class Image;
class Scene;
class Text;
}  // namespace eng

namespace eng::sandbox::views {

/// The overlay's root: a canvas of 1920x1080 reference units that follows the screen height.
GameObject* makeCanvas(Scene& scene, int sortOrder);

/// Inactive; null (with the scene's error line) when the prefab cannot be built.
GameObject* makeAdView(GameObject& canvas, const AdOverlay::Label& label, AdOverlay::Shape shape);
/// Anchors a view at `position` of the screen (top centre, bottom left, ...).
void place(GameObject& view, AdPosition position);

struct FullScreenWidgets {
  GameObject* root = nullptr;  ///< covers the screen and catches every touch
  Button* body = nullptr;      ///< the ad itself: a tap is an ad click
  Text* countdown = nullptr;   ///< "Close in 3"
  Button* close = nullptr;     ///< hidden until the countdown or the video has run out
  Button* skip = nullptr;      ///< videos that may be skipped
  Image* progress = nullptr;   ///< videos: horizontal fill of the time watched
  Text* clock = nullptr;       ///< videos: "0:03 / 0:08"
  /// Every part the kind needs is there (a broken prefab gives none).
  bool complete(AdOverlay::Kind kind) const {
    return root && body && countdown && close &&
           (kind == AdOverlay::Kind::Interstitial || (progress && clock));
  }
};
FullScreenWidgets makeFullScreen(GameObject& canvas, const AdOverlay::Label& label,
                                 AdOverlay::Kind kind, bool skippable);

}  // namespace eng::sandbox::views
