/// The small components that talk to the video network through its listener callbacks: a
/// network initialiser, a rewarded-video button that pays 1000 coins, a rewarded video without a
/// reward and an interstitial. Their callbacks run on the main thread; a component destroyed with
/// a load or show outstanding simply hears nothing more.
#pragma once

#include <string>

#include "platform/ad_networks.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"

namespace eng {
class Button;
class Engine;
class VideoNetwork;
}  // namespace eng

namespace game {
/// The platform name Device::platform() reports on an iPhone.
inline constexpr const char* kIPhonePlatform = "iOS";
}  // namespace game

/// What the placement components share: the placement of each platform, the one in use (chosen
/// at creation), the load with its log line, and the failure lines.
class VideoPlacementComponent : public eng::Component, public eng::VideoAdListener {
 public:
  std::string _androidAdUnitId;
  std::string _iOsAdUnitId;
  std::string _adUnitId;

  void onVideoAdFailedToLoad(const std::string& placement, const std::string& error,
                             const std::string& message) override;
  void onVideoAdShowFailure(const std::string& placement, const std::string& error,
                            const std::string& message) override;

 protected:
  VideoPlacementComponent(std::string android, std::string iPhone)
      : _androidAdUnitId(std::move(android)), _iOsAdUnitId(std::move(iPhone)) {}
  template <class C>
  static void reflectPlacements(eng::TypeBuilder<C>& t) {
    t.field("_androidAdUnitId", &VideoPlacementComponent::_androidAdUnitId)
        .field("_iOsAdUnitId", &VideoPlacementComponent::_iOsAdUnitId);
  }
  void awake() override;
  /// Logs "Loading Ad: <placement>" and asks the network to load it, with this as listener.
  void loadPlacement();
  void showPlacement();
  eng::VideoNetwork* network() const;
};

class RewardedAdsButton : public VideoPlacementComponent {
 public:
  RewardedAdsButton() : VideoPlacementComponent("Rewarded_Android", "Rewarded_iOS") {}
  static void reflect(eng::TypeBuilder<RewardedAdsButton>& t);

  void LoadAd() { loadPlacement(); }
  void ShowAd();
  void TaskOnClick();
  void Free_Coins();

  eng::Ref<eng::Button> _showAdButton;
  bool freeCoins = false;

  void onVideoAdLoaded(const std::string& placement) override;
  void onVideoAdShowComplete(const std::string& placement,
                             eng::VideoCompletionState state) override;

 protected:
  void awake() override;
  void onEnable() override;
  void start() override;
  void onDestroy() override;

 private:
  void setInteractable(bool on);
};

class AdsInitializer : public eng::Component, public eng::VideoInitListener {
 public:
  static void reflect(eng::TypeBuilder<AdsInitializer>& t);

  void InitializeAds();
  void InitializeVideoNetwork();
  void onInitializationComplete() override;
  void onInitializationFailed(const std::string& error, const std::string& message) override;

  std::string _androidGameId;  ///< empty in the scene: the settings' game id
  std::string _iOsGameId;
  bool _testMode = true;
  bool _enablePerPlacementMode = true;
  std::string _gameId;
  eng::Ref<RewardedAdsButton> rewardedAdsButtonScript;

 protected:
  void awake() override;
  void start() override { InitializeVideoNetwork(); }
};

class IntialiazeRewardedVideo : public VideoPlacementComponent {
 public:
  IntialiazeRewardedVideo() : VideoPlacementComponent("Rewarded_Android", "Rewarded_iOS") {}
  static void reflect(eng::TypeBuilder<IntialiazeRewardedVideo>& t);

  void LoadAd() { loadPlacement(); }
  void ShowAd() { showPlacement(); }

  void onVideoAdLoaded(const std::string& placement) override;
  void onVideoAdShowComplete(const std::string& placement,
                             eng::VideoCompletionState state) override;

 protected:
  void start() override { LoadAd(); }
};

class InterstitialAdExample : public VideoPlacementComponent {
 public:
  InterstitialAdExample() : VideoPlacementComponent("Interstitial_Android", "Interstitial_iOS") {}
  static void reflect(eng::TypeBuilder<InterstitialAdExample>& t);

  /// The held instance; without one, a new object "InterstitialAdExample" in the active scene
  /// carries a new one.
  static InterstitialAdExample& Instance(eng::Engine& engine);

  void LoadInterestitial_Video();
  void ShowAd();

  void onVideoAdFailedToLoad(const std::string& placement, const std::string& error,
                             const std::string& message) override;

 protected:
  void start() override { LoadInterestitial_Video(); }
  void onDestroy() override;

 private:
  static eng::Ref<InterstitialAdExample> instance_;
};
