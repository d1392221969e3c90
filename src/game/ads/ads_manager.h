/// AdsManager: the one advertising object of the run, reached through Instance(). The first one
/// created registers itself and moves to the scene that survives loads; a later one destroys its
/// own object at creation. Its operations never wait for an ad and never fail; devices with 1000 MB
/// of memory or less get no display or video ads at all.
#pragma once

#include <memory>
#include <string>

#include "game/shared/ads_calls.h"
#include "platform/ad_networks.h"
#include "platform/component.h"
#include "platform/reflect.h"
#include "platform/remote_config.h"

namespace eng {
class Engine;
}

class AdsManager : public game::AdsCalls {
 public:
  /// Ids that the build's settings supply; the application sets them before the first fetch ends.
  struct BuiltInIds {
    std::string mediationBanner, mediationInterstitial, mediationMRec;
    std::string displayTestInterstitial;
  };

  static constexpr int kLowMemoryLimitMB = 1001;  ///< below this: no ads
  static constexpr const char* kVideoInterstitialPlacement = "Interstitial_Android";
  static constexpr const char* kVideoRewardedPlacement = "Rewarded_Android";

  AdsManager() = default;
  static void reflect(eng::TypeBuilder<AdsManager>& t);

  /// The registered instance; null when none is registered (see game::ensureAdsManager).
  static AdsManager* Instance() { return dynamic_cast<AdsManager*>(AdsCalls::Instance()); }

  // The call surface of the scene controllers (game::AdsCalls).
  void ShowBanner_Mediation() override;
  void HideBanner_Mediation() override;
  void ShowMedRectangle_Mediation() override;
  void HideMedRectangle_Mediation() override;
  bool IsMediationInterstitialReady() const override;
  void ShowInterstitial_Mediation() override;
  /// The loaded query of sp_interstitial: false when none is held (always on small devices).
  bool IsDisplayInterstitialLoaded() const override;
  void display_ShowInterstitial() override;
  void ShowVideoAd() override;
  bool IsCheckVideoRewardedReady() const override;
  void ShowVideoAd_Rewarded() override;

  /// Creates and loads a new display interstitial, replacing the one held.
  void RequestDisplayInterstitial();

  void FetchDataAsync();
  void FetchComplete(const eng::TaskResult& result);

  /// Whether this device gets no ads: system memory below kLowMemoryLimitMB.
  bool lowMemory() const;
  void setBuiltInIds(BuiltInIds ids) { builtIn_ = std::move(ids); }

  // Editor fields and kept state; names as the scenes and other controllers use them.
  bool isDebugLog = false;
  bool Test_Ads = false;
  std::string bannerID_Mediation = "banner-ad-unit-placeholder";
  std::string interstitialID_Mediation;
  std::string rewardedID_Mediation;
  std::string medRecID_Mediation;
  std::string interstitial_id_display;
  std::string DisplayBanner;
  std::string mediumBanner;
  std::string VideoGameID;
  std::string banner_remote_mediation, medium_banner_remote_mediation,
      interestial_id_remote_mediation, interestial_id_remote_display;
  int retryAttempt_Interstitial_Mediation = 0;
  int retryAttempt_Rewarded_Mediation = 0;
  std::unique_ptr<eng::DisplayInterstitial> sp_interstitial;

  /// True for an object that lost registration to an earlier one; it does nothing and is gone at
  /// the end of the frame.
  bool isDuplicate() const { return duplicate_; }

 protected:
  void awake() override;
  void onEnable() override;
  void onDestroy() override;

 private:
  void AdCallbackhandler_videoAds(eng::VideoShowResult result);
  void AdCallbackhandlerRewarded(eng::VideoShowResult result);
  void splashHandleOnAdClosed();

  eng::MediationNetwork* mediation() const;
  eng::DisplayNetwork* display() const;
  eng::VideoNetwork* video() const;

  BuiltInIds builtIn_;
  bool duplicate_ = false;
};

namespace game {
/// The registered AdsManager, creating one on an object "AdsManager" in the scene that survives
/// loads when none is registered. Call after the first scene has loaded, so that a manager placed
/// in that scene (with its editor values) wins.
AdsManager& ensureAdsManager(eng::Engine& engine);
}  // namespace game
