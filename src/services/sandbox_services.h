/// The sandbox services as one unit: the ad overlay, the three ad networks and the services core,
/// provided to the engine under their platform interfaces, with the controls the debug console
/// uses. An object in the scene that survives loads ticks the networks once per frame and does
/// nothing once the unit has gone. The app reaches it through eng::provideSandboxServices
/// (platform/host/service_backends.h); tests that need the unit itself use this header.
#pragma once

#include <memory>

#include "platform/sandbox_controls.h"
#include "platform/settings.h"

namespace eng {
class Engine;
}

namespace eng::sandbox {

class AdOverlay;
class Inventory;
class SandboxMediation;
class SandboxDisplay;
class SandboxVideo;
class SandboxServicesCore;

class SandboxServices final : public SandboxControls {
 public:
  SandboxServices(Engine& engine, const Settings& settings);
  ~SandboxServices() override;

  std::vector<PlacementStatus> placements() const override;
  SandboxAdBehaviour behaviour(AdNetworkKind network) const override;
  void setBehaviour(AdNetworkKind network, const SandboxAdBehaviour& behaviour) override;
  void failNextLoad(AdNetworkKind network) override;
  void deliverTestMessage() override;

  AdOverlay& overlay() { return *overlay_; }
  SandboxMediation& mediation() { return *mediation_; }
  SandboxDisplay& display() { return *display_; }
  SandboxVideo& video() { return *video_; }
  SandboxServicesCore& core() { return *core_; }
  /// Delivers what is due at the engine's unscaled time; the scene object calls it every frame.
  void tick();

 private:
  Inventory& inventory(AdNetworkKind network) const;

  Engine& engine_;
  std::unique_ptr<AdOverlay> overlay_;  ///< outlives the networks, which draw on it
  std::unique_ptr<SandboxMediation> mediation_;
  std::unique_ptr<SandboxDisplay> display_;
  std::unique_ptr<SandboxVideo> video_;
  std::unique_ptr<SandboxServicesCore> core_;
};

/// Makes the unit and provides it as MediationNetwork, DisplayNetwork, VideoNetwork,
/// ServicesCore and SandboxControls, each behaving as `settings` says.
std::shared_ptr<SandboxServices> provideSandboxServices(Engine& engine, const Settings& settings);

}  // namespace eng::sandbox
