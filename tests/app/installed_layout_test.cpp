// The game's executable outside the build tree finds its assets as an installed game does: at
// ../share/curbline from its own folder, else in curbline/ of an XDG data folder. Each case runs a
// scene that only the folder under test holds.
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
    fs::create_directories(root_ / "shipped");
    fs::copy(fs::path(CL_SOURCE_DIR) / "assets", root_ / "shipped", fs::copy_options::recursive);
    std::ofstream(root_ / "shipped" / "scenes" / "OnlyHere.json")
        << R"({"objects": [{"name": "Thing"}]})";
    fs::create_directories(root_ / "empty" / "curbline");  // no settings.json: not an assets folder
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
  /// The output of a short headless run of OnlyHere, or the reason it failed.
  std::string runOnlyHere(const fs::path& exe, const std::string& xdgDataDirs) {
    std::vector<std::string> env = {"ALSOFT_DRIVERS=null", "XDG_DATA_DIRS=" + xdgDataDirs,
                                    "HOME=" + root_.string()};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string log = (root_ / "run.log").string();
    const int status = test::runExecutable(exe.string(),
                                           {"--headless", "--scene", "OnlyHere", "--seconds", "0.1",
                                            "--data-dir", (root_ / "data").string()},
                                           log, envp.data());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return "exit " + std::to_string(status) + ": " + text.str();
  }
  fs::path root_;
};

TEST_F(InstalledLayout, TheExecutableFindsTheShareFolderBesideItThenTheXdgDataFolders) {
  // The remote-config line names the folder it read from.
  const auto ranFrom = [](const std::string& out, const fs::path& folder) {
    return out.rfind("exit 0: ", 0) == 0 && out.find("scene \"OnlyHere\"") != std::string::npos &&
           out.find("from " + folder.string() + "/remote-config.json") != std::string::npos;
  };

  // An installed game: <prefix>/bin/curbline and <prefix>/share/curbline.
  fs::create_directories(root_ / "usr" / "share");
  fs::create_directory_symlink(root_ / "shipped", root_ / "usr" / "share" / "curbline");
  const std::string installed = runOnlyHere(placeExecutable("usr"), (root_ / "empty").string());
  EXPECT_TRUE(ranFrom(installed, root_ / "usr" / "share" / "curbline")) << installed;

  // Nothing beside it: the first XDG data folder that holds an assets folder.
  fs::create_directories(root_ / "xdg");
  fs::create_directory_symlink(root_ / "shipped", root_ / "xdg" / "curbline");
  const std::string xdg =
      runOnlyHere(placeExecutable("alone"),
                  (root_ / "empty").string() + ":relative:" + (root_ / "xdg").string());
  EXPECT_TRUE(ranFrom(xdg, root_ / "xdg" / "curbline")) << xdg;
}

}  // namespace
