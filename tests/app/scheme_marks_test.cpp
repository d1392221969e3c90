// The shipped menu and gameplay scenes tell the player which steering scheme is chosen at all
// times, not only under the pointer: the chosen button is lit and checked, on the menu's settings
// panel and on the pause panel alike, whichever way it was pressed; on this computer the tilt
// message says which keys tilt; and the daily clock says what it counts down to.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/game_run.h"
#include "platform/device.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/ui.h"

namespace {

namespace fs = std::filesystem;

class SchemeMarks : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setLogEcho(false);
    test::resetProcessState();
    data_ = fs::temp_directory_path() / ("curbline-marks-" + std::to_string(::getpid()));
    fs::remove_all(data_);
  }
  void TearDown() override { fs::remove_all(data_); }

  /// Which of the three buttons under `box` (named `names`) is lit and checked, as a string of
  /// one digit a button that shows both ("1": the second); "?" for a button lit without its check
  /// or checked without its light.
  static std::string marked(test::GameRun& run, const std::string& box,
                            const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string path = box + "/" + names[i];
      const eng::Image* image = run.find(path)->getComponent<eng::Image>();
      const bool lit = image->color() == eng::Color::white();
      const bool checked = run.shown(path + "/Check");
      if (lit != checked) return "?";
      if (lit) out += std::to_string(i);
    }
    return out;
  }

  fs::path data_;
};

TEST_F(SchemeMarks, TheMenusSettingsShowTheChosenSchemeWhateverPressedIt) {
  test::RunOptions o;
  o.prepare = [](eng::Engine& e) { eng::host(e).device().setNow({2026, 6, 15, 9, 0, 0}); };
  test::GameRun run(data_, o);
  ASSERT_TRUE(run.untilScene("MainMenu", 6.5f));
  const std::string box = "Canvas/SettingsPanel/Box";
  const std::vector<std::string> names = {"Arrows", "Tilt", "Wheel"};
  run.press("Canvas/Main/Settings");
  ASSERT_TRUE(run.shown("Canvas/SettingsPanel"));
  EXPECT_EQ(marked(run, box, names), "0") << "the arrows, as the settings asset starts the run";

  run.press(box + "/Tilt");
  EXPECT_EQ(marked(run, box, names), "1");
  EXPECT_EQ(run.text(box + "/Message"),
            "Controller Type Accelerometer Selected.\nOn this computer: tilt with Q and E.");
  EXPECT_TRUE(run.until([&] { return run.text(box + "/Message").empty(); }, 2.f))
      << "the message goes";
  EXPECT_EQ(marked(run, box, names), "1") << "the mark stays";

  // The keyboard: the focus from the first widget to the wheel, then Enter.
  for (const char* k : {"down", "down", "right", "right", "return"}) run.key(k);
  EXPECT_EQ(marked(run, box, names), "2");
  run.press(box + "/Close");
  run.press("Canvas/Main/Settings");
  EXPECT_EQ(marked(run, box, names), "2") << "the panel opens on the chosen scheme";

  // The daily clock: ready on a first start, then a labelled countdown.
  EXPECT_EQ(run.text("Canvas/Main/DailyClock"), "Your Daily Reward is Ready..!!");
  run.press(box + "/Close");
  run.press("Canvas/Main/DailyReward");
  run.press("Canvas/RewardPanel/Box/Claim");
  run.frames(2);
  EXPECT_EQ(run.text("Canvas/Main/DailyClock"), "Next reward in 15:00:00");
}

TEST_F(SchemeMarks, ThePausePanelShowsTheChosenSchemeAndItsButtonsChangeIt) {
  test::RunOptions o;
  o.level = 0;
  test::GameRun run(data_, o);
  ASSERT_TRUE(run.loaded());
  run.frames();
  const std::string box = "Canvas/Pause/Box";
  const std::vector<std::string> names = {"Arrows", "Tilt", "SteeringWheel"};
  for (const std::string& name : {std::string("SteeringWheel"), std::string("Arrows"),
                                  std::string("Tilt"), std::string("Tilt")}) {
    SCOPED_TRACE(name);
    run.key("escape");
    ASSERT_TRUE(run.shown("Canvas/Pause"));
    run.press(box + "/" + name);
    const std::size_t index = name == "Arrows" ? 0 : name == "Tilt" ? 1 : 2;
    EXPECT_EQ(marked(run, box, names), std::to_string(index));
    EXPECT_EQ(run.text(box + "/ControlText").substr(0, 16), "Controller Type ");
    ASSERT_TRUE(run.until([&] { return run.shown("Canvas/Driving"); }, 2.f))
        << "the scheme buttons return to driving";
  }
}

}  // namespace
