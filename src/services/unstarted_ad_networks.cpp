/*
 * Hands out display objects that ignore calls, and registers one idle network for each of the
 * mediation, display and video interfaces.
 */
#include "services/unstarted_ad_networks.h"

#include "platform/host/service_backends.h"
#include "platform/services.h"

namespace eng {
namespace {

// isLoaded() stays false even after load(), so a caller that waits for it before show() does not
// get that far.
class UnloadedInterstitial final : public DisplayInterstitial {
 public:
  void load() override {}
  bool isLoaded() const override { return false; }
  void show() override {}
  void setOnClosed(std::function<void()>) override {}
};

class HiddenBannerView final : public DisplayBannerView {
 public:
  void load() override {}
  void show() override {}
  void hide() override {}
  void setPosition(AdPosition) override {}
};

}  // namespace

std::unique_ptr<DisplayInterstitial> UnstartedDisplayNetwork::createInterstitial(
    const std::string&) {
  // Callers get an object rather than null, so they can use the result without a check.
  return std::make_unique<UnloadedInterstitial>();
}

std::unique_ptr<DisplayBannerView> UnstartedDisplayNetwork::createBanner(const std::string&,
                                                                         BannerSize, AdPosition) {
  return std::make_unique<HiddenBannerView>();
}

// Registers under the interface types, which are what a lookup has to name.
void provideUnstartedAdNetworks(Services& services) {
  services.provide<MediationNetwork>(std::make_shared<UnstartedMediationNetwork>());
  services.provide<DisplayNetwork>(std::make_shared<UnstartedDisplayNetwork>());
  services.provide<VideoNetwork>(std::make_shared<UnstartedVideoNetwork>());
}

}  // namespace eng
