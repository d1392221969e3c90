/// The sandbox display network: interstitial objects and banner views by ad unit id, with load,
/// loaded test, show, hide, move and destroy, and a closed event. The objects belong to the
/// caller and may outlive the network, doing nothing once it has gone. Main thread only; the
/// closed event runs from the tick after the player closed the ad.
#pragma once

#include <memory>
#include <vector>

#include "platform/ad_networks.h"
#include "platform/sandbox_controls.h"
#include "services/sandbox_inventory.h"
#include "services/sandbox_overlay.h"

namespace eng {
class Engine;
}

namespace eng::sandbox {

class SandboxDisplay final : public DisplayNetwork {
 public:
  SandboxDisplay(Engine& engine, AdOverlay& overlay, SandboxAdBehaviour behaviour);
  ~SandboxDisplay() override;

  void initialize(std::function<void()> onDone) override;
  std::unique_ptr<DisplayInterstitial> createInterstitial(const std::string& adUnitId) override;
  std::unique_ptr<DisplayBannerView> createBanner(const std::string& adUnitId, BannerSize size,
                                                  AdPosition position) override;

  Inventory& inventory();
  std::vector<PlacementStatus> placements() const;
  void tick(double now);

  struct Shared;  ///< what the network's objects reach while it lives

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace eng::sandbox
