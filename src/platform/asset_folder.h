/// Where the game's assets folder is: the one search that the engine, the vehicle package and the
/// app all use. The folder named on the command line (--assets) wins, then $CURBLINE_ASSETS, both
/// taken as they are; then the first folder of assetsSearchPath() that holds settings.json.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace eng {

struct AssetsSearch {
  std::filesystem::path dir;  ///< empty when nothing was found
  /// When nothing was found, one line that names every folder looked in and --assets DIR.
  std::string error;
};

/// `given` is the --assets value (empty: not given).
AssetsSearch findAssetsDir(const std::filesystem::path& given);

/// In order: from the executable's folder, ../share/curbline (an installed game) and the build
/// tree's assets/ beside it or one folder up; curbline/ in each dataDirs() entry; last, in a
/// developer build only, the source tree's assets/.
std::vector<std::filesystem::path> assetsSearchPath();
/// The first of `places` that holds settings.json, or the error naming them all.
AssetsSearch firstAssetsDir(const std::vector<std::filesystem::path>& places);

/// The folders of installed data, most important first: each absolute entry of $XDG_DATA_DIRS,
/// or /usr/local/share and /usr/share when it names none (the XDG base directory rules).
std::vector<std::filesystem::path> dataDirs();

}  // namespace eng
