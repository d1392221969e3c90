/// Ad networks that were never started: every call returns at once, nothing is ever ready or
/// shown, no callback ever runs, and display objects never report loaded. The application provides
/// these until real networks exist; they hold no state and may be shared freely.
#pragma once

#include "platform/ad_networks.h"

namespace eng {

class UnstartedMediationNetwork final : public MediationNetwork {
 public:
  void setListener(MediationListener*) override {}
  void setTestDeviceAdvertisingIds(std::vector<std::string>) override {}
  void setSdkKey(std::string) override {}
  void setUserId(std::string) override {}
  void initialize() override {}
  void createBanner(const std::string&, AdPosition) override {}
  void showBanner(const std::string&) override {}
  void hideBanner(const std::string&) override {}
  void createMRec(const std::string&, AdPosition) override {}
  void showMRec(const std::string&) override {}
  void hideMRec(const std::string&) override {}
  void loadInterstitial(const std::string&) override {}
  bool isInterstitialReady(const std::string&) const override { return false; }
  void showInterstitial(const std::string&) override {}
  void loadRewarded(const std::string&) override {}
  bool isRewardedReady(const std::string&) const override { return false; }
  void showRewarded(const std::string&) override {}
};

class UnstartedDisplayNetwork final : public DisplayNetwork {
 public:
  /// The completion never runs: the network does not start.
  void initialize(std::function<void()>) override {}
  std::unique_ptr<DisplayInterstitial> createInterstitial(const std::string& adUnitId) override;
  std::unique_ptr<DisplayBannerView> createBanner(const std::string& adUnitId, BannerSize size,
                                                  AdPosition position) override;
};

class UnstartedVideoNetwork final : public VideoNetwork {
 public:
  void initialize(const std::string&, bool, bool, VideoInitListener*) override {}
  bool isReady(const std::string&) const override { return false; }
  void show(const std::string&, std::function<void(VideoShowResult)>) override {}
  void load(const std::string&, VideoAdListener*) override {}
  void showWithListener(const std::string&, VideoAdListener*) override {}
};

}  // namespace eng
