/// The three ad networks as the game sees them: mediation (banners, medium rectangles,
/// interstitials, rewarded ads by ad unit id), display (interstitial and banner objects) and video
/// (named placements). Calls are main-thread calls that return at once; callbacks and listeners run
/// on the main thread. A network that was never started shows nothing and reports nothing ready.
/// Listeners may go away at any time: a network drops the callbacks of a listener that has gone.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

enum class AdPosition { TopCenter, Top, Bottom, TopLeft, TopRight, BottomLeft };

/// Why a load or a show did not work. Callbacks carry the error as "<name> (<code>)"; a real
/// network's adapter maps its own codes onto these.
enum class AdError {
  NoFill,
  NetworkError,
  Timeout,
  Internal,
  InvalidRequest,
  UnknownAdUnit,
  NotInitialized,
  NotReady,
  AlreadyShowing
};

struct AdErrorInfo {
  AdError error;
  std::string_view name;
  int code;
  bool loadFailure;  ///< a sandbox network may be told to report it for loads that do not fill
};
inline constexpr std::array<AdErrorInfo, 9> kAdErrors{{
    {AdError::NoFill, "NoFill", 204, true},
    {AdError::NetworkError, "NetworkError", -1000, true},
    {AdError::Timeout, "Timeout", -1001, true},
    {AdError::Internal, "Internal", -1, true},
    {AdError::InvalidRequest, "InvalidRequest", -5001, true},
    {AdError::UnknownAdUnit, "UnknownAdUnit", -5002, false},
    {AdError::NotInitialized, "NotInitialized", -5003, false},
    {AdError::NotReady, "NotReady", -24, false},
    {AdError::AlreadyShowing, "AlreadyShowing", -23, false},
}};
inline const AdErrorInfo& adErrorInfo(AdError error) {
  for (const AdErrorInfo& info : kAdErrors)
    if (info.error == error) return info;
  return kAdErrors[3];
}
inline std::optional<AdError> adErrorFromName(std::string_view name) {
  for (const AdErrorInfo& info : kAdErrors)
    if (info.name == name) return info.error;
  return std::nullopt;
}
/// "NoFill (204)".
inline std::string adErrorText(AdError error) {
  const AdErrorInfo& info = adErrorInfo(error);
  return std::string(info.name) + " (" + std::to_string(info.code) + ")";
}

/// Base of every listener a network calls back later. The network keeps watch() and calls the
/// listener only while it still exists, so a component may be destroyed with a load outstanding.
class AdListener {
 public:
  virtual ~AdListener() = default;
  std::weak_ptr<const int> watch() const { return alive_; }

 private:
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

/// Events of the mediation network's full-screen ads; each names the ad unit id it concerns.
/// Every handler defaults to nothing.
class MediationListener : public AdListener {
 public:
  virtual void onSdkInitialized() {}
  virtual void onInterstitialLoaded(const std::string& /*adUnitId*/) {}
  virtual void onInterstitialLoadFailed(const std::string& /*adUnitId*/,
                                        const std::string& /*error*/) {}
  virtual void onInterstitialDisplayed(const std::string& /*adUnitId*/) {}
  virtual void onInterstitialClicked(const std::string& /*adUnitId*/) {}
  virtual void onInterstitialHidden(const std::string& /*adUnitId*/) {}
  virtual void onInterstitialDisplayFailed(const std::string& /*adUnitId*/,
                                           const std::string& /*error*/) {}
  virtual void onRewardedLoaded(const std::string& /*adUnitId*/) {}
  virtual void onRewardedLoadFailed(const std::string& /*adUnitId*/, const std::string& /*error*/) {
  }
  virtual void onRewardedDisplayed(const std::string& /*adUnitId*/) {}
  virtual void onRewardedClicked(const std::string& /*adUnitId*/) {}
  virtual void onRewardedRevenuePaid(const std::string& /*adUnitId*/) {}
  virtual void onRewardedHidden(const std::string& /*adUnitId*/) {}
  virtual void onRewardedDisplayFailed(const std::string& /*adUnitId*/,
                                       const std::string& /*error*/) {}
  virtual void onRewardReceived(const std::string& /*adUnitId*/, int /*amount*/,
                                const std::string& /*label*/) {}
};

/// The listener is not owned; null removes it.
class MediationNetwork {
 public:
  virtual ~MediationNetwork() = default;
  virtual void setListener(MediationListener* listener) = 0;
  virtual void setTestDeviceAdvertisingIds(std::vector<std::string> ids) = 0;
  virtual void setSdkKey(std::string key) = 0;
  virtual void setUserId(std::string userId) = 0;
  virtual void initialize() = 0;

  virtual void createBanner(const std::string& adUnitId, AdPosition position) = 0;
  virtual void showBanner(const std::string& adUnitId) = 0;
  virtual void hideBanner(const std::string& adUnitId) = 0;
  virtual void createMRec(const std::string& adUnitId, AdPosition position) = 0;
  virtual void showMRec(const std::string& adUnitId) = 0;
  virtual void hideMRec(const std::string& adUnitId) = 0;

  virtual void loadInterstitial(const std::string& adUnitId) = 0;
  virtual bool isInterstitialReady(const std::string& adUnitId) const = 0;
  virtual void showInterstitial(const std::string& adUnitId) = 0;
  virtual void loadRewarded(const std::string& adUnitId) = 0;
  virtual bool isRewardedReady(const std::string& adUnitId) const = 0;
  virtual void showRewarded(const std::string& adUnitId) = 0;
};

/// One display-network interstitial. Destroying the object destroys the ad.
class DisplayInterstitial {
 public:
  virtual ~DisplayInterstitial() = default;
  virtual void load() = 0;  ///< with an empty ad request
  virtual bool isLoaded() const = 0;
  virtual void show() = 0;
  /// Runs when the player closes a shown ad.
  virtual void setOnClosed(std::function<void()> onClosed) = 0;
};

enum class BannerSize { Standard, MediumRectangle };

/// One display-network banner view. Destroying the object destroys the view.
class DisplayBannerView {
 public:
  virtual ~DisplayBannerView() = default;
  virtual void load() = 0;  ///< with an empty ad request
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void setPosition(AdPosition position) = 0;
};

class DisplayNetwork {
 public:
  virtual ~DisplayNetwork() = default;
  virtual void initialize(std::function<void()> onDone) = 0;
  virtual std::unique_ptr<DisplayInterstitial> createInterstitial(const std::string& adUnitId) = 0;
  virtual std::unique_ptr<DisplayBannerView> createBanner(const std::string& adUnitId,
                                                          BannerSize size, AdPosition position) = 0;
};

enum class VideoShowResult { Failed, Skipped, Finished };
enum class VideoCompletionState { Skipped, Completed, Unknown };

/// Listener callbacks of the video network's load and show calls; every handler defaults to
/// nothing. The listener is not owned.
class VideoAdListener : public AdListener {
 public:
  virtual void onVideoAdLoaded(const std::string& /*placement*/) {}
  virtual void onVideoAdFailedToLoad(const std::string& /*placement*/, const std::string& /*error*/,
                                     const std::string& /*message*/) {}
  virtual void onVideoAdShowFailure(const std::string& /*placement*/, const std::string& /*error*/,
                                    const std::string& /*message*/) {}
  virtual void onVideoAdShowStart(const std::string& /*placement*/) {}
  virtual void onVideoAdShowClick(const std::string& /*placement*/) {}
  virtual void onVideoAdShowComplete(const std::string& /*placement*/,
                                     VideoCompletionState /*state*/) {}
};

class VideoInitListener : public AdListener {
 public:
  virtual void onInitializationComplete() {}
  virtual void onInitializationFailed(const std::string& /*error*/,
                                      const std::string& /*message*/) {}
};

class VideoNetwork {
 public:
  virtual ~VideoNetwork() = default;
  /// `listener` may be null.
  virtual void initialize(const std::string& gameId, bool testMode, bool perPlacementLoad,
                          VideoInitListener* listener) = 0;
  virtual bool isReady(const std::string& placement) const = 0;
  /// Shows a placement; `onResult` runs once when the show has ended.
  virtual void show(const std::string& placement,
                    std::function<void(VideoShowResult)> onResult) = 0;
  /// `listener` may be null.
  virtual void load(const std::string& placement, VideoAdListener* listener) = 0;
  virtual void showWithListener(const std::string& placement, VideoAdListener* listener) = 0;
};

}  // namespace eng
