// The game's executable outside the build tree finds its assets as an installed game does: at
// ../share/curbline from its own folder, else in curbline/ of an XDG data folder. Each case runs a
// scene that only the folder under test holds, so the scene loading proves which folder was found.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/game_run.h"

namespace {

namespace fs = std::filesystem;

class InstalledLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    // Inside the build folder, so that the executable can be hard-linked rather than copied.
    root_ = fs::path(CL_BINARY_DIR) / "tests" / ("installed-layout-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "empty" / "curbline");  // no settings.json: not an assets folder
  }
  /// A copy of the shipped assets at `folder` that also holds the scene `only`.
  void placeAssets(const fs::path& folder, const std::string& only) {
    fs::create_directories(folder);
    fs::copy(fs::path(CL_SOURCE_DIR) / "assets", folder, fs::copy_options::recursive);
    std::ofstream(folder / "scenes" / (only + ".json")) << R"({"objects": [{"name": "Thing"}]})";
  }
  void TearDown() override { fs::remove_all(root_); }

  /// <root>/<prefix>/bin/curbline, the build's executable.
  fs::path placeExecutable(const std::string& prefix) {
    const fs::path bin = root_ / prefix / "bin";
    fs::create_directories(bin);
    std::error_code ec;
    fs::create_hard_link(fs::path(CL_BINARY_DIR) / "curbline", bin / "curbline", ec);
    if (ec) fs::copy_file(fs::path(CL_BINARY_DIR) / "curbline", bin / "curbline");
    return bin / "curbline";
  }
  /// Whether a short headless run of scene `only` loaded it; the output when it did not.
  ::testing::AssertionResult runs(const fs::path& exe, const std::string& only,
                                  const std::string& xdgDataDirs) {
    std::vector<std::string> env = {"ALSOFT_DRIVERS=null", "XDG_DATA_DIRS=" + xdgDataDirs,
                                    "HOME=" + root_.string()};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string log = (root_ / "run.log").string();
    const int status = test::runExecutable(exe.string(),
                                           {"--headless", "--scene", only, "--seconds", "0.1",
                                            "--data-dir", (root_ / "data").string()},
                                           log, envp.data());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    if (status == 0 && text.str().find("scene \"" + only + "\"") != std::string::npos)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "exit " << status << ": " << text.str();
  }
  fs::path root_;
};

TEST_F(InstalledLayout, TheExecutableFindsTheShareFolderBesideItThenTheXdgDataFolders) {
  // An installed game: <prefix>/bin/curbline and <prefix>/share/curbline.
  placeAssets(root_ / "usr" / "share" / "curbline", "OnlyInShare");
  EXPECT_TRUE(runs(placeExecutable("usr"), "OnlyInShare", (root_ / "empty").string()));

  // Nothing beside it: the first XDG data folder that holds an assets folder.
  placeAssets(root_ / "xdg" / "curbline", "OnlyInXdg");
  EXPECT_TRUE(runs(placeExecutable("alone"), "OnlyInXdg",
                   (root_ / "empty").string() + ":relative:" + (root_ / "xdg").string()));
}

}  // namespace
