/// Draws the sandbox ads with the engine's UI, on a canvas of its own in the scene that survives
/// loads: banners and medium rectangles where their network places them, and one full-screen ad
/// at a time, which holds the input until the player closes it. Every view shows its network,
/// placement and ad unit id and a "Test Ad" mark. Main thread only; the views go with the overlay.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/ad_networks.h"
#include "platform/handle.h"

namespace eng {
class Engine;
class GameObject;
}  // namespace eng

namespace eng::sandbox {

class AdOverlay {
 public:
  /// What a view says: its network, its placement and which unit serves it ("ad unit ...", or
  /// the video network's "game ...").
  struct Label {
    std::string network, placement, unit;
  };
  enum class Shape { Banner, MediumRectangle };  ///< 320x50 and 300x250 canvas units
  enum class Kind { Interstitial, Video };
  /// How a full-screen ad ended: an interstitial is closed; a video is completed (watched to its
  /// end, then closed) or skipped.
  enum class Ending { Closed, Completed, Skipped };
  struct FullScreenAd {
    Label label;
    Kind kind = Kind::Interstitial;
    double seconds = 5.0;  ///< interstitial: countdown to the close button; video: its length
    bool skippable = false;
    std::function<void()> onClick;         ///< the player tapped the ad itself
    std::function<void(Ending)> onEnding;  ///< runs once, after the view is gone
  };
  using ViewId = std::uint32_t;

  /// The canvas is drawn above every scene canvas whose sort order is below kSortOrder.
  static constexpr int kSortOrder = 1000;

  explicit AdOverlay(Engine& engine);
  ~AdOverlay();
  AdOverlay(const AdOverlay&) = delete;
  AdOverlay& operator=(const AdOverlay&) = delete;

  /// A banner-like view, hidden until shown; its widgets are made when it first shows.
  ViewId addView(const Label& label, Shape shape, AdPosition position);
  void setVisible(ViewId view, bool visible);
  void move(ViewId view, AdPosition position);
  void remove(ViewId view);
  bool visible(ViewId view) const;

  /// False, showing nothing, while another full-screen ad shows (or when its prefab is broken).
  bool showFullScreen(FullScreenAd ad, double now);
  /// Advances countdowns and progress bars to the unscaled time `now`.
  void tick(double now);

  /// The overlay's root object ("SandboxAds"); null once the scene has gone.
  GameObject* root() const;

 private:
  struct FullScreen;
  void end(Ending ending);

  Engine& engine_;
  Ref<GameObject> root_;
  struct View {
    Label label;
    Shape shape;
    AdPosition position;
    Ref<GameObject> object;
  };
  std::map<ViewId, View> views_;
  ViewId nextView_ = 1;
  std::unique_ptr<FullScreen> fullScreen_;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace eng::sandbox
