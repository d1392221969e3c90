// Keyboard and gamepad navigation: the focus moves between the widgets the pointer could reach,
// Enter presses, Escape presses the topmost panel's back button, and the pointer takes over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/ui_panel.h"
#include "support/harness.h"

namespace {

std::string button(const std::string& name, int x, int y, const std::string& extra = "") {
  return R"({"name": ")" + name + R"(", "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [)" +
         std::to_string(x) + ", " + std::to_string(y) + R"(], "sizeDelta": [200, 100]}},
      {"type": "Image"},
      {"type": "Button", "fields": {)" +
         extra + R"("onClick": [
        {"target": "Canvas/Log", "component": "Text", "op": "setText", "arg": ")" +
         name + R"("}]}}],
    "children": [{"name": "Focus", "active": false}]})";
}

// Main: A B C in a row, D under B, "Hidden" under C covered by "Cover", "Off" not interactable,
// a toggle under D and Quit (Main's back button) at the bottom. Modal: a backdrop over all of
// Main, with Ok and Close (its back button).
std::string sceneJson() {
  return R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Main", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
      {"type": "UiPanel", "fields": {"backButton": "Canvas/Main/Quit", "firstSelected": "Canvas/Main/B"}}],
     "children": [)" +
         button("A", -300, 200) + "," + button("B", 0, 200) + "," + button("C", 300, 200) + "," +
         button("D", 0, 0) + "," + button("Hidden", 300, 0) + "," +
         button("Off", -300, 0, R"("interactable": false, )") + "," + R"(
       {"name": "Cover", "components": [
         {"type": "RectTransform", "fields": {"anchoredPosition": [300, 0], "sizeDelta": [220, 120]}},
         {"type": "Image"}]},
       {"name": "Toggle", "components": [
         {"type": "RectTransform", "fields": {"anchoredPosition": [0, -200], "sizeDelta": [200, 100]}},
         {"type": "Image"}, {"type": "Toggle"}]},)" +
         button("Quit", 0, -400) + R"(]},
    {"name": "Modal", "active": false, "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
      {"type": "UiPanel", "fields": {"backButton": "Canvas/Modal/Close"}}],
     "children": [
       {"name": "Shade", "components": [
         {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
         {"type": "Image"}]},)" +
         button("Ok", 0, 100) + R"(,
       {"name": "Close", "components": [
         {"type": "RectTransform", "fields": {"anchoredPosition": [0, -100], "sizeDelta": [200, 100]}},
         {"type": "Image"},
         {"type": "Button", "fields": {"onClick": [{"target": "Canvas/Modal", "component": "UiPanel", "op": "Hide"}]}}]}]},
    {"name": "Log", "components": [{"type": "Text"}]}]}]})";
}

// What is left of the frame's presses once the UI has acted on them, as a component's update sees
// it.
struct PressWatcher : eng::Component {
  void update() override {
    for (const char* key : {"return", "escape"})
      if (engine().input().keyPressed(key)) seen.push_back(key);
  }
  std::vector<std::string> seen;
};

class UiNavigation : public ::testing::Test {
 protected:
  // Each case starts on a fresh scene with the pointer in charge: keyboard use otherwise carries
  // over from one scene to the next, as it should for a player.
  void SetUp() override {
    h_.host().device().setScreenSize(1920, 1080);
    ASSERT_TRUE(h_.loadJson("Nav", sceneJson()));
    for (float x : {1.f, 2.f}) {
      h_.host().input().setPointer({x, 1.f}, false);
      h_.step();
    }
  }
  void press(const std::string& key) {
    h_.host().input().setKey(key, true);
    h_.step();
    h_.host().input().setKey(key, false);
    h_.step();
  }
  void pressAll(const std::vector<std::string>& keys) {
    for (const std::string& k : keys) press(k);
  }
  /// The widget whose focus ring shows; empty for none (and never two).
  std::string focused() {
    std::string found;
    for (const char* path : {"A", "B", "C", "D", "Hidden", "Off", "Quit", "Ok"}) {
      eng::GameObject* ring =
          h_.object(std::string("Canvas/") + (std::string(path) == "Ok" ? "Modal/" : "Main/") +
                    path + "/Focus");
      if (ring && ring->activeSelf()) {
        EXPECT_EQ(found, "") << "two rings shown";
        found = path;
      }
    }
    return found;
  }
  std::string log() { return h_.component<eng::Text>("Canvas/Log")->text(); }
  test::Harness h_;
};

TEST_F(UiNavigation, ArrowsAndTheDPadMoveTheFocusToTheNearestReachableWidget) {
  const struct {
    std::vector<std::string> keys;
    const char* focus;
  } cases[] = {
      {{"down"}, "B"},  // the first key brings the panel's first widget, nothing more
      {{"down", "down"}, "D"},
      {{"down", "right"}, "C"},
      {{"down", "left"}, "A"},
      {{"down", "left", "left"}, "A"},             // nothing further: the focus stays
      {{"down", "right", "down"}, "D"},            // "Hidden" is covered, so below C comes D
      {{"down", "down", "left"}, "A"},             // "Off" cannot be pressed, so it is passed over
      {{"down", "down", "down", "down"}, "Quit"},  // D, the toggle (no ring), Quit
      {{"pad down", "pad down", "pad up", "pad right"}, "C"},
  };
  for (const auto& c : cases) {
    SetUp();
    pressAll(c.keys);
    EXPECT_EQ(focused(), c.focus) << testing::PrintToString(c.keys);
  }
}

TEST_F(UiNavigation, EnterOrAPressesTheFocusedWidgetAndTheFirstPressOnlyFocuses) {
  for (const char* submit : {"return", "keypad enter", "pad a"}) {
    SCOPED_TRACE(submit);
    SetUp();
    press(submit);
    EXPECT_EQ(focused(), "B");
    EXPECT_EQ(log(), "");
    press("right");
    press(submit);
    EXPECT_EQ(log(), "C");
  }
  pressAll({"left", "down", "down"});
  const bool before = h_.component<eng::Toggle>("Canvas/Main/Toggle")->isOn();
  press("return");
  EXPECT_NE(h_.component<eng::Toggle>("Canvas/Main/Toggle")->isOn(), before);
}

TEST_F(UiNavigation, EscapeOrBPressesTheBackButtonOfTheTopmostShownPanel) {
  press("escape");
  EXPECT_EQ(log(), "Quit");

  h_.object("Canvas/Modal")->setActive(true);
  press("down");
  EXPECT_EQ(focused(), "Ok") << "Main lies under the backdrop";
  pressAll({"up", "left"});
  EXPECT_EQ(focused(), "Ok");
  press("pad b");
  EXPECT_FALSE(h_.object("Canvas/Modal")->activeSelf());
  EXPECT_EQ(focused(), "B") << "back on Main, the focus starts at its first widget again";
}

TEST_F(UiNavigation, ThePointerTakesOverAndAScreenWithoutPanelsKeepsItsKeys) {
  pressAll({"down", "right"});
  ASSERT_EQ(focused(), "C");
  h_.host().input().setPointer({10.f, 10.f}, false);
  h_.step();
  EXPECT_EQ(focused(), "");
  press("return");
  EXPECT_EQ(log(), "") << "the press brought the focus back, nothing else";
  EXPECT_EQ(focused(), "B");

  h_.component<eng::UiPanel>("Canvas/Main")->setEnabled(false);
  h_.step();
  EXPECT_EQ(focused(), "");
  pressAll({"down", "return", "escape"});
  EXPECT_EQ(focused(), "");
  EXPECT_EQ(log(), "");
}

// A press that clicks is spent: a key shortcut on the same key must not click something else too.
TEST_F(UiNavigation, APressThatClicksIsSpentAndOneThatOnlyFocusesIsNot) {
  auto* watcher = h_.scene().createObject("Watcher")->addComponent<PressWatcher>();
  press("return");  // brings the focus
  press("return");  // presses B
  press("escape");  // presses Quit
  EXPECT_EQ(log(), "Quit");
  EXPECT_EQ(watcher->seen, std::vector<std::string>{"return"});
}

}  // namespace
