/// AdsManager: the one advertising and services object of the run, reached through Instance().
/// The first one created registers itself and moves to the scene that survives loads; a later one
/// destroys its own object at creation. On start it brings up the three ad networks and the
/// services; its operations never wait for an ad and never fail, and devices with 1000 MB of
/// memory or less get no ads and no services. Ids, keys and the topic come from the settings.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "game/shared/ads_calls.h"
#include "platform/ad_networks.h"
#include "platform/app_services.h"
#include "platform/component.h"
#include "platform/reflect.h"
#include "platform/remote_config.h"
#include "platform/settings.h"

namespace eng {
class Engine;
}

class AdsManager : public game::AdsCalls, public eng::MediationListener {
 public:
  static constexpr int kLowMemoryLimitMB = 1001;  ///< below this: no ads
  static constexpr const char* kVideoInterstitialPlacement = "Interstitial_Android";
  static constexpr const char* kVideoRewardedPlacement = "Rewarded_Android";

  AdsManager() = default;
  static void reflect(eng::TypeBuilder<AdsManager>& t);

  /// The registered instance; null when none is registered (see game::prepareFallbackAdsManager).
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

  // Placements that scene controls may start; no controller calls them.
  void RequestDisplayInterstitial();
  void InitializeBannerAds_Mediation();
  void InitializeMRecAds_Mediation();
  void InitializeInterstitialAds_Mediation();
  void InitializeRewardedAds_Mediation();
  void ShowRewarded_Mediation();
  void InitializeBanner();
  void InitializeBannerMedium();
  void showBanner();
  void showBannerBottom();
  void showBannerTopRight();
  void showBannerTopLeft();
  void hideBanner();
  void showBanner_Medium();
  void showBanner_Medium_TopRight();
  void hideBanner_Medium();
  void InitializeVideoAds();

  // Services.
  void LogEvent(const std::string& name);
  void LogCaughtException();
  void ToggleTokenOnInit();

  void FetchDataAsync();
  void FetchComplete(const eng::TaskResult& result);

  /// Whether this device gets no ads: system memory below kLowMemoryLimitMB.
  bool lowMemory() const;
  /// The outcome of the services dependency check; UnavailableOther until it has answered.
  eng::DependencyStatus dependencyStatus() const { return dependencyStatus_->load(); }
  /// Scaled seconds until a reload waiting out its back-off; empty when none waits.
  std::optional<double> interstitialRetryIn() const;
  std::optional<double> rewardedRetryIn() const;

  // Editor fields and kept state; names as the scenes and other controllers use them.
  bool isDebugLog = false;
  bool Test_Ads = false;
  std::string bannerID_Mediation = "banner-ad-unit-placeholder";  // not an id of any network
  std::string interstitialID_Mediation;
  std::string rewardedID_Mediation;
  std::string medRecID_Mediation;
  std::string interstitial_id_display;
  std::string DisplayBanner;
  std::string mediumBanner;
  std::string VideoGameID;  ///< empty in the scene: the settings' game id
  std::string topic;        ///< the settings' push topic
  std::string banner_remote_mediation, medium_banner_remote_mediation,
      interestial_id_remote_mediation, interestial_id_remote_display;
  int retryAttempt_Interstitial_Mediation = 0;
  int retryAttempt_Rewarded_Mediation = 0;
  std::unique_ptr<eng::DisplayInterstitial> sp_interstitial;

  /// Holds `object` (inactive, carrying an AdsManager) as the standby of AdsCalls, and drops it or
  /// switches it on at the first frame, as game::prepareFallbackAdsManager says.
  static void holdStandby(eng::Engine& engine, eng::GameObject& object);

 protected:
  void awake() override;
  void onEnable() override;
  void start() override;
  void onDestroy() override;

  // The mediation network's events.
  void onInterstitialLoaded(const std::string& adUnitId) override;
  void onInterstitialLoadFailed(const std::string& adUnitId, const std::string& error) override;
  void onInterstitialDisplayFailed(const std::string& adUnitId, const std::string& error) override;
  void onInterstitialHidden(const std::string& adUnitId) override;
  void onRewardedLoaded(const std::string& adUnitId) override;
  void onRewardedLoadFailed(const std::string& adUnitId, const std::string& error) override;
  void onRewardedDisplayFailed(const std::string& adUnitId, const std::string& error) override;
  void onRewardedHidden(const std::string& adUnitId) override;
  void onRewardReceived(const std::string& adUnitId, int amount, const std::string& label) override;

  // Messaging (run on the main thread, as the messaging service delivers them).
  void OnMessageReceived(const eng::PushMessage& message);
  void OnTokenReceived();
  bool LogTaskCompletion(const eng::ServiceTask& task, const std::string& operation);

 private:
  /// What the services' start-up needs on the services' own thread: copies, never this object.
  struct ServicesStart;
  static void InitializeMessaging(const ServicesStart& start);

  void ServicesInitilization();
  void IntializeMediationSdk();
  void LoadInterstitial();
  void LoadRewardedAd();
  /// Counts a failed load and schedules `reload` after the back-off, in scaled time, unless a
  /// reload is scheduled already.
  void retryLater(int& attempts, double& retryAt, void (AdsManager::*reload)());
  /// Shows a video placement with `handler` for its result if the network has it ready; else
  /// logs `notReadyLine`. Nothing on a small device.
  void showVideo(const char* placement, void (AdsManager::*handler)(eng::VideoShowResult),
                 const char* notReadyLine);
  void AdCallbackhandler_videoAds(eng::VideoShowResult result);
  void AdCallbackhandlerRewarded(eng::VideoShowResult result);
  void splashHandleOnAdClosed();
  void showDisplayBanner(eng::DisplayBannerView* view, eng::AdPosition position);
  void hideDisplayBanner(eng::DisplayBannerView* view);
  void DebugLog(const std::string& text) const;

  eng::MediationNetwork* mediation() const;
  eng::DisplayNetwork* display() const;
  eng::VideoNetwork* video() const;
  eng::ServicesCore* servicesCore() const;
  const eng::Settings& settings() const;

  std::unique_ptr<eng::DisplayBannerView> bannerView, bannerViewMedium;
  std::shared_ptr<std::atomic<eng::DependencyStatus>> dependencyStatus_ =
      std::make_shared<std::atomic<eng::DependencyStatus>>(eng::DependencyStatus::UnavailableOther);
  double interstitialRetryAt_ = -1.0, rewardedRetryAt_ = -1.0;  ///< scaled time; -1: none
  bool duplicate_ = false;  ///< lost registration to an earlier manager: idle, gone at frame end
  bool started_ = false;    ///< the networks were brought up (never on a small device)
};

namespace game {
/// Readies the run's fallback before its first scene loads: an inactive object "AdsManager" in the
/// scene that survives loads. A manager placed in the first scene registers as that scene loads,
/// with its editor values, and the fallback is dropped at the first frame; when the scene carries
/// none, the fallback registers at the first controller call (AdsCalls::InstanceOrStandby) or at
/// the first frame, whichever comes first.
void prepareFallbackAdsManager(eng::Engine& engine);
/// The registered AdsManager, creating one on an object "AdsManager" in the scene that survives
/// loads when none is registered: for tests that set up a scene without one.
AdsManager& ensureAdsManager(eng::Engine& engine);
}  // namespace game
