/// Controls of the sandbox ad networks and messaging, for the debug console and tests: what each
/// placement is doing, each network's behaviour (which may change at run time), a failed next
/// load and a delivered test message. A real network offers none of this, so callers treat the
/// service as optional. Main thread only.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings.h"

namespace eng {

enum class AdNetworkKind { Mediation, Display, Video };
inline constexpr std::array<AdNetworkKind, 3> kAdNetworks{
    AdNetworkKind::Mediation, AdNetworkKind::Display, AdNetworkKind::Video};
inline constexpr std::array<std::string_view, 3> kAdNetworkNames{"Mediation", "Display", "Video"};
inline std::string_view adNetworkName(AdNetworkKind network) {
  return kAdNetworkNames[static_cast<std::size_t>(network)];
}

struct PlacementStatus {
  AdNetworkKind network;
  std::string placement;  ///< "banner", "medium rectangle", "interstitial", "rewarded", "placement"
  std::string adUnitId;   ///< the video network's placement name for videos
  std::string state;      ///< "loading", "ready", "showing", "failed: NoFill (204)", ...
};

class SandboxControls {
 public:
  virtual ~SandboxControls() = default;
  virtual std::vector<PlacementStatus> placements() const = 0;
  virtual SandboxAdBehaviour behaviour(AdNetworkKind network) const = 0;
  /// Takes effect for the next load; a new seed restarts the network's sequence of fills.
  virtual void setBehaviour(AdNetworkKind network, const SandboxAdBehaviour& behaviour) = 0;
  /// The network's next load fails, whatever its fill rate, with its next failure code in turn.
  virtual void failNextLoad(AdNetworkKind network) = 0;
  /// Drops a sample message into the messaging inbox, as a push service would.
  virtual void deliverTestMessage() = 0;
};

}  // namespace eng
