// KeyShortcut clicks its own button when one of its keys goes down, and only as the pointer could:
// not while the button is inactive or not interactable, once per press, and one button per press.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/support/game_fixture.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace {

class KeyShortcutTest : public test::GameTest {
 protected:
  void pauseAndResumeThrice(const std::string& shortcut, const char* key);
  /// A key down for a frame, up the next.
  void press(const char* key) {
    h().host().input().setKey(key, true);
    h().step();
    h().host().input().setKey(key, false);
    h().step();
  }
};

TEST_F(KeyShortcutTest, AKeyClicksTheButtonOncePerPressWhileItCouldBeClicked) {
  start();
  ASSERT_TRUE(
      h().loadJson("Keys", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
    "children": [{"name": "Go", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"},
      {"type": "KeyShortcut", "fields": {"keys": ["p", "pad rb"]}}]}]}]})"));
  int clicks = 0;
  get<eng::Button>("Canvas/Go")->onClick().addListener([&] { ++clicks; });
  auto press = [&](const char* key) {
    h().host().input().setKey(key, true);
    h().step(3);
    h().host().input().setKey(key, false);
    h().step();
  };
  press("p");
  EXPECT_EQ(clicks, 1) << "held for three frames, clicked once";
  press("pad rb");
  EXPECT_EQ(clicks, 2);
  press("q");
  EXPECT_EQ(clicks, 2);
  get<eng::Button>("Canvas/Go")->setInteractable(false);
  press("p");
  EXPECT_EQ(clicks, 2) << "not interactable";
  get<eng::Button>("Canvas/Go")->setInteractable(true);
  h().object("Canvas/Go")->setActive(false);
  press("p");
  EXPECT_EQ(clicks, 2) << "inactive";
}

// Pause and resume share their keys, and the resume button's panel opens with the pause click:
// from the second pause on, its shortcut has started and updates later in the same frame. Each
// press still works one button, whichever panel is up, with fixed keys as with a shared action.
TEST_F(KeyShortcutTest, AKeySharedByTwoButtonsWorksOneOfThemPerPress) {
  start();
  for (const std::string shortcut : {R"("keys": ["escape", "pad start"])", R"("action": "Pause")"})
    for (const char* key : {"escape", "pad start"}) {
      SCOPED_TRACE(shortcut);
      pauseAndResumeThrice(shortcut, key);
    }
}

void KeyShortcutTest::pauseAndResumeThrice(const std::string& shortcut, const char* key) {
  ASSERT_TRUE(
      h().loadJson("Keys", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
    "children": [
      {"name": "Driving", "children": [{"name": "Pause", "components": [{"type": "RectTransform"},
        {"type": "Image"}, {"type": "Button"},
        {"type": "KeyShortcut", "fields": {)" +
                               shortcut + R"(}}]}]},
      {"name": "Paused", "active": false, "children": [{"name": "Resume", "components": [
        {"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"},
        {"type": "KeyShortcut", "fields": {)" +
                               shortcut + R"(}}]}]}]}]})"));
  eng::GameObject* driving = h().object("Canvas/Driving");
  eng::GameObject* paused = h().object("Canvas/Paused");
  int pauses = 0, resumes = 0;
  get<eng::Button>("Canvas/Driving/Pause")->onClick().addListener([&] {
    ++pauses;
    driving->setActive(false);
    paused->setActive(true);
  });
  get<eng::Button>("Canvas/Paused/Resume")->onClick().addListener([&] {
    ++resumes;
    paused->setActive(false);
    driving->setActive(true);
  });
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(std::string(key) + " " + std::to_string(i));
    h().host().input().setKey(key, true);
    h().step();
    h().host().input().setKey(key, false);
    h().step();
    EXPECT_TRUE(paused->activeSelf());
    EXPECT_EQ(pauses - resumes, 1);
    h().host().input().setKey(key, true);
    h().step();
    h().host().input().setKey(key, false);
    h().step();
    EXPECT_TRUE(driving->activeSelf());
    EXPECT_EQ(pauses, resumes);
  }
  EXPECT_EQ(pauses, 3);
}

// A shortcut follows its action's keys as the player binds them, press after press.
TEST_F(KeyShortcutTest, AnActionClicksWithTheKeysBoundToItNow) {
  start();
  ASSERT_TRUE(
      h().loadJson("Keys", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
    "children": [{"name": "Park", "components": [{"type": "RectTransform"}, {"type": "Image"},
      {"type": "Button"}, {"type": "KeyShortcut", "fields": {"action": "Park"}}]}]}]})"));
  int clicks = 0;
  get<eng::Button>("Canvas/Park")->onClick().addListener([&] { ++clicks; });
  auto presses = [&](const char* key) {
    const int before = clicks;
    for (int i = 0; i < 2; ++i) press(key);
    return clicks - before;
  };
  EXPECT_EQ(presses("p"), 2);
  EXPECT_EQ(presses("pad rb"), 2);
  std::string refusal;
  ASSERT_TRUE(h().engine().input().bindings().rebind("Park", "k", refusal)) << refusal;
  EXPECT_EQ(presses("p"), 0);
  EXPECT_EQ(presses("k"), 2);
  EXPECT_EQ(presses("pad rb"), 2) << "the pad's button is left as it was";
  h().engine().input().bindings().resetToDefaults();
  EXPECT_EQ(presses("k"), 0);
  EXPECT_EQ(presses("p"), 2);
}

// The hint names the action's key for the keyboard and the mouse, its button for a pad, and
// nothing for a finger, which presses the button itself.
TEST_F(KeyShortcutTest, TheHintShowsTheBindingOfTheDeviceUsedLast) {
  start();
  ASSERT_TRUE(
      h().loadJson("Keys", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
    "children": [{"name": "Park", "components": [{"type": "RectTransform"}, {"type": "Image"},
      {"type": "Button"}, {"type": "KeyShortcut", "fields": {"action": "Park",
      "hint": "Canvas/Park/Hint"}}], "children": [{"name": "Hint", "components": [
      {"type": "RectTransform"}, {"type": "Text"}]}]}]}]})"));
  auto hint = [&] { return get<eng::Text>("Canvas/Park/Hint")->text(); };
  h().step();
  EXPECT_EQ(hint(), "P") << "the keyboard's until the player does anything";
  const struct {
    const char* what;
    std::function<void()> use;
    const char* shown;
  } steps[] = {
      {"pad", [&] { press("pad a"); }, "RB"},
      {"finger",
       [&] {
         h().host().input().setTouch(1, {5, 5}, true);
       },
       ""},
      {"key", [&] { press("x"); }, "P"},
      {"stick", [&] { h().host().input().noteGamepad(); }, "RB"},
      {"mouse",
       [&] {
         h().host().input().setPointer({9, 9}, false);
       },
       "P"},
      {"finger again",
       [&] {
         h().host().input().setTouch(1, {7, 7}, true);
       },
       ""},
  };
  for (const auto& step : steps) {
    step.use();
    h().step();
    EXPECT_EQ(hint(), step.shown) << step.what;
  }
  std::string refusal;
  ASSERT_TRUE(h().engine().input().bindings().rebind("Park", "pad ls", refusal)) << refusal;
  press("pad b");
  EXPECT_EQ(hint(), "LS") << "a rebind shows at once";
}

}  // namespace
