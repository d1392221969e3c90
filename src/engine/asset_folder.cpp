/*
 * Locates the assets folder: an explicit path wins, then the CURBLINE_ASSETS variable, then the
 * first place on an ordered list that holds settings.json. The first two are returned without
 * looking at the disk. The result carries either a folder or an error text naming the places
 * tried.
 */
#include "platform/asset_folder.h"

#include <fmt/format.h>

#include <cstdlib>
#include <string_view>

namespace fs = std::filesystem;

namespace eng {
namespace {

// Empty when the link cannot be read; the caller then leaves out the places relative to the
// program.
fs::path executableDir() {
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

}  // namespace

// Order is priority, since firstAssetsDir() takes the first match.
std::vector<fs::path> assetsSearchPath() {
  std::vector<fs::path> dirs;
  if (const fs::path exe = executableDir(); !exe.empty()) {
    dirs.push_back(exe.parent_path() / "share" / "curbline");
    dirs.push_back(exe / "assets");
    dirs.push_back(exe.parent_path() / "assets");
  }
  for (const fs::path& data : dataDirs()) dirs.push_back(data / "curbline");
#ifdef CL_SOURCE_DIR
  dirs.push_back(fs::path(CL_SOURCE_DIR) / "assets");
#endif
  return dirs;
}

std::vector<fs::path> dataDirs() {
  std::vector<fs::path> dirs;
  const char* env = std::getenv("XDG_DATA_DIRS");
  // For "data::/opt/share" the relative "data" and the empty entry are dropped, leaving
  // /opt/share; if nothing is left, the two default folders apply.
  for (std::string_view rest = env ? env : ""; !rest.empty();) {
    const std::size_t colon = rest.find(':');
    const fs::path entry(rest.substr(0, colon));
    // The XDG rules say a relative entry is invalid and must be ignored.
    if (entry.is_absolute()) dirs.push_back(entry);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  if (dirs.empty()) dirs = {"/usr/local/share", "/usr/share"};
  return dirs;
}

AssetsSearch findAssetsDir(const fs::path& given) {
  if (!given.empty()) return {given, {}};
  if (const char* env = std::getenv("CURBLINE_ASSETS"); env && *env) return {env, {}};
  return firstAssetsDir(assetsSearchPath());
}

AssetsSearch firstAssetsDir(const std::vector<fs::path>& places) {
  std::string looked;
  std::error_code ec;
  for (const fs::path& dir : places) {
    // Passing `ec` makes a place that cannot be examined count as a miss instead of throwing.
    if (fs::is_regular_file(dir / "settings.json", ec)) return {dir, {}};
    looked += (looked.empty() ? "" : ", ") + dir.string();
  }
  return {{},
          fmt::format("ASSETS: no assets folder (one that holds settings.json) in {}; name the "
                      "folder with --assets DIR",
                      looked)};
}

}  // namespace eng
