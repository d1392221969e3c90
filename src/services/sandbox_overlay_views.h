/// How the sandbox ads look: the widget trees of a banner, a medium rectangle and a full-screen
/// ad, built from the engine's UI components. AdOverlay decides when they show; only this unit
/// knows what they are made of.
#pragma once

#include "services/sandbox_overlay.h"

namespace eng {
class Button;
class Image;
class Scene;
class Text;
}  // namespace eng

namespace eng::sandbox::views {

/// The overlay's root: a canvas of 1280x720 reference units that follows the screen height.
GameObject* makeCanvas(Scene& scene, int sortOrder);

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
};
FullScreenWidgets makeFullScreen(GameObject& canvas, const AdOverlay::Label& label,
                                 AdOverlay::Kind kind, bool skippable);

}  // namespace eng::sandbox::views
