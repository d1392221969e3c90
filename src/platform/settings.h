/// The build's settings the game and the host read: the menu's three links and the program that
/// opens web addresses, from `<assets>/settings.json` overlaid by `<dataDir>/settings.json`. The
/// app provides the result as a service (`services().get<eng::Settings>()`), fixed for the run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

struct Settings {
  struct Links {
    std::string developerPage, storePage, privacyPolicy;  ///< web addresses (isWebAddress)
  } links;
  /// The program that receives a web address as its one argument, started directly (no shell):
  /// a name looked up on PATH or an absolute path. Empty: addresses are only logged.
  std::string urlOpener = "xdg-open";
};

struct SettingsResult {
  std::optional<Settings> settings;
  std::string error;  ///< "SETTINGS: <file>: <field>: <problem>" when settings is empty
};

/// Parses one settings document over `base` (fields it does not name keep their base values).
/// Strict: an unknown key or a value of the wrong kind or form refuses the whole document.
/// `origin` names the document in the error.
SettingsResult parseSettings(std::string_view text, const Settings& base, std::string_view origin);

/// The shipped file, overlaid by the user's file when there is one. A missing or bad shipped file
/// fails. A bad user file is ignored with one error line in the log (the file is left as it is),
/// and the shipped settings are used.
SettingsResult loadSettings(const std::filesystem::path& assetsDir,
                            const std::filesystem::path& dataDir);

}  // namespace eng
