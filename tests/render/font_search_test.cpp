// DejaVu Sans is looked for in the font folders of every XDG data folder, as fonts-dejavu-core and
// other systems install it; without it the text measures nothing and one line per face says why.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/host/log_capture.h"
#include "platform/host/render_font.h"
#include "platform/log.h"
#include "platform/text_metrics.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kInstalled = "/usr/share/fonts/truetype/dejavu";

class FontSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_regular_file(kInstalled / "DejaVuSans.ttf") ||
        !fs::is_regular_file(kInstalled / "DejaVuSans-Bold.ttf"))
      GTEST_SKIP() << "fonts-dejavu-core is not installed";
    fs::create_directories(root_ / "empty");
    eng::setLogEcho(false);
  }
  void TearDown() override {
    eng::setFontDirectory({});  // the next user searches again, in the real environment
    eng::setLogEcho(true);
  }
  /// A data folder holding both faces in `folder` (a font folder below it).
  fs::path dataFolderWith(const std::string& name, const std::string& folder) {
    const fs::path dir = root_ / name / folder;
    fs::create_directories(dir);
    for (const char* f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
      fs::copy_file(kInstalled / f, dir / f);
    return root_ / name;
  }
  test::TempDir root_{"curbline-fonts"};
};

TEST_F(FontSearch, TheFirstDataFolderThatHoldsTheFaceIsUsed) {
  struct Case {
    const char* label;
    std::string xdg;
    fs::path expected;  ///< the folder both faces come from
  } cases[] = {
      {"Debian's folder", dataFolderWith("debian", "fonts/truetype/dejavu").string(),
       root_ / "debian/fonts/truetype/dejavu"},
      {"after a folder without them",
       (root_ / "empty").string() + ":" + dataFolderWith("arch", "fonts/TTF").string(),
       root_ / "arch/fonts/TTF"},
      {"in order", (root_ / "debian").string() + ":" + (root_ / "arch").string(),
       root_ / "debian/fonts/truetype/dejavu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::ScopedEnv xdg("XDG_DATA_DIRS", c.xdg.c_str());
    eng::LogCapture log;
    eng::setFontDirectory({});
    for (bool bold : {false, true}) {
      const eng::font::Face* face = eng::font::face(bold);
      ASSERT_NE(face, nullptr);
      EXPECT_EQ(fs::path(face->path).parent_path(), c.expected);
    }
    EXPECT_GT(eng::measureText("Park", 20.f).width, 10.f);
    EXPECT_TRUE(log.entries().empty());
  }
}

TEST_F(FontSearch, WithoutTheFontTextMeasuresNothingAndEachFaceSaysWhereItLookedOnce) {
  test::ScopedEnv xdg("XDG_DATA_DIRS", (root_ / "empty").c_str());
  eng::LogCapture log;
  eng::setFontDirectory({});
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(eng::measureText("Park", 20.f).width, 0.f);
    EXPECT_EQ(eng::lineHeight(20.f, true), 0.f);
  }
  ASSERT_EQ(log.entries().size(), 2u) << "one line per face, not one per use";
  for (const eng::LogEntry& e : log.entries()) {
    EXPECT_EQ(e.level, eng::LogLevel::Error);
    EXPECT_NE(e.text.find((root_ / "empty/fonts/truetype/dejavu").string()), std::string::npos)
        << e.text;
    EXPECT_NE(e.text.find("install fonts-dejavu-core"), std::string::npos) << e.text;
  }
}

}  // namespace
