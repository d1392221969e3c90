// KeyShortcut clicks its own button when one of its keys goes down, and only as the pointer could:
// not while the button is inactive or not interactable, and once per press.

#include <gtest/gtest.h>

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

}  // namespace
