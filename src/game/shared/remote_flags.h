/// The fetch procedure that every fetching controller shares, and the flag reads. A controller
/// starts a fetch from its enable hook and hands in its own completion handler; the handler runs
/// on the main thread, and only while the controller still lives. Reads see the active values.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/remote_config.h"

namespace eng {
class Component;
class Engine;
}  // namespace eng

namespace game {

/// The remote keys, exactly as the service stores them.
namespace remote_keys {
inline constexpr std::string_view kSplashInterstitial = "splash_interstitial_admobUnity";
inline constexpr std::string_view kBannerMainMenu = "banner_ad_main_menu";
inline constexpr std::string_view kInterstitialModeLoading = "interstitial_mode_loading";
inline constexpr std::string_view kBannerCarSelection = "banner_ad_car_selection";
inline constexpr std::string_view kInterstitialGameplayLoading = "interestial_gameplay_loading";
inline constexpr std::string_view kBannerGameplay = "banner_ad_gameplay";
inline constexpr std::string_view kInterstitialWin = "interestial_win";
inline constexpr std::string_view kInterstitialFail = "interestial_fail";
inline constexpr std::string_view kMRecPause = "mRec_pause";
inline constexpr std::string_view kBanner = "banner";
inline constexpr std::string_view kMediumBanner = "medium_banner";
inline constexpr std::string_view kInterstitial = "interestial";
inline constexpr std::string_view kInterstitialDisplay = "interestial_admob";
inline constexpr std::array<std::string_view, 13> kAll = {kSplashInterstitial,
                                                          kBannerMainMenu,
                                                          kInterstitialModeLoading,
                                                          kBannerCarSelection,
                                                          kInterstitialGameplayLoading,
                                                          kBannerGameplay,
                                                          kInterstitialWin,
                                                          kInterstitialFail,
                                                          kMRecPause,
                                                          kBanner,
                                                          kMediumBanner,
                                                          kInterstitial,
                                                          kInterstitialDisplay};
}  // namespace remote_keys

/// Whether a controller writes the three outcome lines ("Fetch canceled." and the others).
enum class FetchLog { Silent, Outcomes };

/// Logs "Fetching data..." and asks the engine's RemoteConfig for a fetch with a cache age of 0.
/// `onEnded` runs on the main thread when the fetch has ended, unless `owner` is gone by then.
/// Without a RemoteConfig service the fetch ends as faulted, on the next drain of the queue.
void startRemoteFetch(eng::Component& owner, std::function<void(const eng::TaskResult&)> onEnded);

/// Step 3 of the procedure, shared by every handler: logs the outcome as `log` says; on a
/// completed fetch requests activation without waiting for it and returns true. The caller then
/// sets its fetched flag and reads its completion-time keys.
bool finishRemoteFetch(eng::Engine& engine, const eng::TaskResult& result, FetchLog log);

/// A boolean flag as the active values give it; false without a service. A text that is no
/// boolean reads false with one error line (written by the service).
bool readRemoteFlag(eng::Engine& engine, std::string_view key);
/// A banner flag read at fetch completion and acted on: the mediation banner is shown when the
/// flag is on and hidden when it is off. Returns the flag, for the controller's field.
bool applyBannerFlag(eng::Engine& engine, std::string_view key);
/// A text value; empty without a service or for an undefined key.
std::string readRemoteText(eng::Engine& engine, std::string_view key);

}  // namespace game
