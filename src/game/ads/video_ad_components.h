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
/// `iPhone` on the iPhone platform, `android` everywhere else.
std::string forPlatform(const eng::Component& c, const std::string& android,
                        const std::string& iPhone);
}  // namespace game

class RewardedAdsButton : public eng::Component, public eng::VideoAdListener {
 public:
  static void reflect(eng::TypeBuilder<RewardedAdsButton>& t);

  void LoadAd();
  void ShowAd();
  void TaskOnClick();
  void Free_Coins();

  eng::Ref<eng::Button> _showAdButton;
  std::string _androidAdUnitId = "Rewarded_Android";
  std::string _iOsAdUnitId = "Rewarded_iOS";
  std::string _adUnitId;
  bool freeCoins = false;

  void onVideoAdLoaded(const std::string& placement) override;
  void onVideoAdFailedToLoad(const std::string& placement, const std::string& error,
                             const std::string& message) override;
  void onVideoAdShowFailure(const std::string& placement, const std::string& error,
                            const std::string& message) override;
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

class IntialiazeRewardedVideo : public eng::Component, public eng::VideoAdListener {
 public:
  static void reflect(eng::TypeBuilder<IntialiazeRewardedVideo>& t);

  void LoadAd();
  void ShowAd();

  std::string _androidAdUnitId = "Rewarded_Android";
  std::string _iOsAdUnitId = "Rewarded_iOS";
  std::string _adUnitId;

  void onVideoAdLoaded(const std::string& placement) override;
  void onVideoAdFailedToLoad(const std::string& placement, const std::string& error,
                             const std::string& message) override;
  void onVideoAdShowFailure(const std::string& placement, const std::string& error,
                            const std::string& message) override;
  void onVideoAdShowComplete(const std::string& placement,
                             eng::VideoCompletionState state) override;

 protected:
  void awake() override;
  void start() override { LoadAd(); }
};

class InterstitialAdExample : public eng::Component, public eng::VideoAdListener {
 public:
  static void reflect(eng::TypeBuilder<InterstitialAdExample>& t);

  /// The held instance; without one, a new object "InterstitialAdExample" in the active scene
  /// carries a new one.
  static InterstitialAdExample& Instance(eng::Engine& engine);

  void LoadInterestitial_Video();
  void ShowAd();

  std::string _androidAdUnitId = "Interstitial_Android";
  std::string _iOsAdUnitId = "Interstitial_iOS";
  std::string _adUnitId;

  void onVideoAdFailedToLoad(const std::string& placement, const std::string& error,
                             const std::string& message) override;
  void onVideoAdShowFailure(const std::string& placement, const std::string& error,
                            const std::string& message) override;

 protected:
  void awake() override;
  void start() override { LoadInterestitial_Video(); }
  void onDestroy() override;

 private:
  static eng::Ref<InterstitialAdExample> instance_;
};
