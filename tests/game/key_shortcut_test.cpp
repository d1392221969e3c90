// KeyShortcut clicks its own button when one of its keys goes down, and only as the pointer could:
// not while the button is inactive or not interactable, once per press, and one button per press.

#include <gtest/gtest.h>

#include <string>

#include "game/support/game_fixture.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace {

class KeyShortcutTest : public test::GameTest {};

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
// press still works one button, whichever panel is up.
TEST_F(KeyShortcutTest, AKeySharedByTwoButtonsWorksOneOfThemPerPress) {
  start();
  ASSERT_TRUE(
      h().loadJson("Keys", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
    "children": [
      {"name": "Driving", "children": [{"name": "Pause", "components": [{"type": "RectTransform"},
        {"type": "Image"}, {"type": "Button"},
        {"type": "KeyShortcut", "fields": {"keys": ["escape", "pad start"]}}]}]},
      {"name": "Paused", "active": false, "children": [{"name": "Resume", "components": [
        {"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"},
        {"type": "KeyShortcut", "fields": {"keys": ["escape", "pad start"]}}]}]}]}]})"));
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
  for (const char* key : {"escape", "pad start"})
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
  EXPECT_EQ(pauses, 6);
}

}  // namespace
