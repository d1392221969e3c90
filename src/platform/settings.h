/// The build's settings: ad unit ids, the video network's game id, the mediation SDK key, the push
/// topic, the menu's links, the debug-console switch and how the sandbox services behave. Read once
/// at start-up from `<assets>/settings.json`, overlaid by the user's `<dataDir>/settings.json`;
/// the app provides the result as a service (`services().get<eng::Settings>()`), fixed for the run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// How one sandbox ad network behaves. The network copies these at start and may be told other
/// values at run time (debug console, tests).
struct SandboxAdBehaviour {
  double fillRate = 1.0;            ///< share of loads that fill, 0..1
  double loadLatencySeconds = 0.5;  ///< unscaled game time from a load request to its answer
  /// Error names (AdError, platform/ad_networks.h) that loads which do not fill report, in turn.
  std::vector<std::string> loadFailureCodes{"NoFill"};
  double showSeconds = 5.0;  ///< interstitial countdown before its close button; video length
  bool skippable = true;     ///< videos offer a skip button
  std::uint32_t seed = 1;    ///< the same seed gives the same fills in the same order
  /// The ad unit ids (video: placement names) the network knows; any other fails to load.
  std::vector<std::string> adUnits;
  int rewardAmount = 10;  ///< mediation rewarded ads: the reward they report
  std::string rewardLabel = "Coins";
};

/// How the sandbox services core answers.
struct SandboxServicesBehaviour {
  std::string dependencyStatus =
      "Available";  ///< a DependencyStatus name (platform/app_services.h)
  std::string subscribeOutcome = "completed";  ///< "completed", "canceled" or "faulted"
  std::string permissionOutcome = "completed";
  std::string faultError = "Unknown";  ///< the MessagingError name a faulted task carries
  double inboxPollSeconds = 1.0;       ///< how often the inbox folder is read (wall clock)
};

struct Settings {
  struct Mediation {
    std::string sdkKey;                      ///< 86 characters
    std::vector<std::string> testDeviceIds;  ///< advertising ids of 35 characters
    std::string userId;
    std::string bannerId, interstitialId, mediumRectangleId;  ///< built-in, 16 hex digits each
  } mediation;
  struct Display {
    std::string testInterstitialId, testBannerId;  ///< the network's published test ids
  } display;
  struct Video {
    std::string gameId;  ///< 7 digits
  } video;
  std::string pushTopic;  ///< the application's package identifier
  struct Links {
    std::string developerPage, storePage, privacyPolicy;  ///< web addresses (isWebAddress)
  } links;
  /// The program that opens a web address given as its one argument, started directly (no
  /// shell): a name looked up on PATH or an absolute path. Empty: addresses are only logged.
  std::string urlOpener = "xdg-open";
  bool debugConsole = false;
  struct Sandbox {
    SandboxAdBehaviour mediation, display, video;
    SandboxServicesBehaviour services;
  } sandbox;
};

/// Checks one id or key of the settings: empty when it has its form, else the problem. The problem
/// describes the value (its length, where it first leaves the form) and never quotes it, so that no
/// key reaches the log.
using IdCheck = std::function<std::string(const std::string&)>;

/// The forms of the ids and keys the settings carry, as the services that use them define them
/// (eng::serviceIdForms(), platform/host/service_backends.h). Every check is set.
struct SettingsIdForms {
  IdCheck sdkKey;           ///< ads.mediation.sdkKey
  IdCheck testDeviceId;     ///< each of ads.mediation.testDeviceIds
  IdCheck userId;           ///< ads.mediation.userId
  IdCheck mediationUnitId;  ///< ads.mediation.bannerId, interstitialId and mediumRectangleId
  IdCheck displayUnitId;    ///< ads.display.testInterstitialId and testBannerId
  IdCheck videoGameId;      ///< ads.video.gameId
  IdCheck sandboxAdUnit;    ///< each of sandbox.<network>.adUnits
};

struct SettingsResult {
  std::optional<Settings> settings;
  std::string error;  ///< "SETTINGS: <file>: <field>: <problem>" when settings is empty
};

/// Parses one settings document over `base` (fields it does not name keep their base values).
/// Strict: an unknown key, a value of the wrong kind or out of range, or an id that `ids` refuses
/// refuses the whole document. `origin` names the document in the error.
SettingsResult parseSettings(std::string_view text, const Settings& base, std::string_view origin,
                             const SettingsIdForms& ids);

/// The shipped file, overlaid by the user's file when there is one. A missing or bad shipped file
/// fails. A bad user file is ignored with one error line in the log (the file is left as it is),
/// and the shipped settings are used.
SettingsResult loadSettings(const std::filesystem::path& assetsDir,
                            const std::filesystem::path& dataDir, const SettingsIdForms& ids);

}  // namespace eng
