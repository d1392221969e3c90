// The one search for the assets folder: --assets, then CURBLINE_ASSETS, then the installed and
// build-tree folders beside the executable, the XDG data folders and the source tree, in order.
#include "platform/asset_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The test executables sit in the build folder's tests/.
const fs::path kExeDir = fs::path(CL_BINARY_DIR) / "tests";

TEST(AssetsFolder, TheFlagWinsThenTheEnvironmentThenTheSearch) {
  struct Case {
    const char* given;
    const char* env;  ///< nullptr: unset
    fs::path expected;
  } cases[] = {
      {"/flag", "/env", "/flag"},
      {"", "/env", "/env"},
      // An empty variable is an unset one; the build tree's assets/ comes before XDG's.
      {"", "", fs::path(CL_BINARY_DIR) / "assets"},
      {"", nullptr, fs::path(CL_BINARY_DIR) / "assets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.given) + " / " + (c.env ? c.env : "(unset)"));
    test::ScopedEnv env("CURBLINE_ASSETS", c.env);
    const eng::AssetsSearch found = eng::findAssetsDir(c.given);
    EXPECT_EQ(found.dir, c.expected);
    EXPECT_EQ(found.error, "");
  }
}

TEST(AssetsFolder, TheSearchGoesFromTheExecutableThroughTheXdgFoldersToTheSourceTree) {
  struct Case {
    const char* xdg;  ///< nullptr: unset
    std::vector<fs::path> data;
  } cases[] = {
      {nullptr, {"/usr/local/share", "/usr/share"}},
      {"", {"/usr/local/share", "/usr/share"}},
      // Relative entries are invalid and skipped; a variable of nothing else is an unset one.
      {"relative", {"/usr/local/share", "/usr/share"}},
      {"/opt/a:relative::/opt/b/", {"/opt/a", "/opt/b/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    test::ScopedEnv xdg("XDG_DATA_DIRS", c.xdg);
    EXPECT_EQ(eng::dataDirs(), c.data);
    std::vector<fs::path> expected = {kExeDir.parent_path() / "share" / "curbline",
                                      kExeDir / "assets", kExeDir.parent_path() / "assets"};
    for (const fs::path& d : c.data) expected.push_back(d / "curbline");
    expected.push_back(fs::path(CL_SOURCE_DIR) / "assets");
    EXPECT_EQ(eng::assetsSearchPath(), expected);
  }
}

TEST(AssetsFolder, TheFirstFolderWithSettingsCountsAndNoneIsOneLineThatNamesEachAndTheFlag) {
  const test::TempDir root("curbline-assets");
  for (const char* d : {"empty", "first", "second"}) fs::create_directories(root / d);
  for (const char* d : {"first", "second"}) std::ofstream(root / d / "settings.json") << "{}";
  const fs::path missing = root / "missing", empty = root / "empty";

  EXPECT_EQ(eng::firstAssetsDir({missing, empty, root / "first", root / "second"}).dir,
            root / "first");

  const eng::AssetsSearch none = eng::firstAssetsDir({missing, empty});
  EXPECT_EQ(none.dir, fs::path());
  EXPECT_NE(none.error.find(missing.string() + ", " + empty.string()), std::string::npos)
      << none.error;
  EXPECT_NE(none.error.find("--assets DIR"), std::string::npos) << none.error;
  EXPECT_EQ(none.error.find('\n'), std::string::npos) << none.error;
}

}  // namespace
