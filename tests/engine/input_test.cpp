// Every pointer on its own: the mouse and each finger, the main pointer a one-pointer screen reads,
// the UI pressed by several fingers at once, the camera drag from the pointers no graphic owns,
// the last device used, and the rumble the host hands to the pads.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/ui.h"
#include "support/harness.h"

namespace {

using eng::InputDevice;
using eng::Pointer;
using glm::vec2;

test::HarnessOptions withUi() {
  test::HarnessOptions o;
  o.setup = [](eng::Engine& e) {
    if (!e.registry().find("Canvas")) eng::registerUiComponents(e.registry());
  };
  return o;
}

class InputTest : public ::testing::Test {
 protected:
  InputTest() : h_(withUi()) { h_.host().device().setScreenSize(1920, 1080); }

  eng::Input& in() { return h_.engine().input(); }
  eng::InputWriter write() { return h_.host().input(); }
  const Pointer* pointer(eng::PointerId id) {
    for (const Pointer& p : in().pointers())
      if (p.id == id) return &p;
    return nullptr;
  }
  std::vector<eng::PointerId> ids() {
    std::vector<eng::PointerId> out;
    for (const Pointer& p : in().pointers()) out.push_back(p.id);
    return out;
  }
  /// Two buttons side by side at the bottom (pixels 0..400 and 500..900 on 1920x1080), counting
  /// their clicks, over an open view.
  void twoButtons() {
    ASSERT_TRUE(h_.loadJson("Buttons", R"({"objects": [{"name": "Canvas",
      "components": [{"type": "Canvas"}], "children": [
      {"name": "A", "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0],
        "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [400, 400]}}, {"type": "Image"},
        {"type": "Button"}]},
      {"name": "B", "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0],
        "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [500, 0],
        "sizeDelta": [400, 400]}}, {"type": "Image"}, {"type": "Button"}]}]}]})"));
    h_.component<eng::Button>("Canvas/A")->onClick().addListener([this] { ++clicksA_; });
    h_.component<eng::Button>("Canvas/B")->onClick().addListener([this] { ++clicksB_; });
  }
  eng::Selectable::State state(const char* path) {
    return h_.component<eng::Button>(path)->state();
  }

  test::Harness h_;
  int clicksA_ = 0, clicksB_ = 0;
  const vec2 onA_{200, 200}, onB_{700, 200}, open_{1500, 800};
};

// The writes of a frame are read before the frame runs; the frame's end clears the edges and
// forgets the fingers that lifted.
TEST_F(InputTest, EachFingerAndTheMouseIsAPointerAndTheFirstDownIsTheMainOne) {
  write().setPointer({10, 10}, false);
  write().setTouch(1, {100, 100}, true);
  write().setTouch(2, {300, 100}, true);
  EXPECT_EQ(ids(), (std::vector<eng::PointerId>{Pointer::kMouse, 1, 2}));
  EXPECT_TRUE(pointer(1)->pressed && pointer(2)->pressed && !pointer(Pointer::kMouse)->held);
  EXPECT_EQ(in().pointerPosition(), vec2(100, 100));
  EXPECT_TRUE(in().pointerPressed());
  h_.step();

  write().setTouch(3, {500, 100}, true);
  write().setTouch(1, {120, 100}, false);
  write().setTouch(2, {320, 140}, true);
  EXPECT_EQ(pointer(2)->moved, vec2(20, 40));
  EXPECT_TRUE(pointer(1)->released && !pointer(1)->held);
  EXPECT_TRUE(in().pointerReleased()) << "the main pointer lifted";
  EXPECT_EQ(in().pointerPosition(), vec2(120, 100));
  h_.step();
  EXPECT_EQ(ids(), (std::vector<eng::PointerId>{Pointer::kMouse, 2, 3}));
  EXPECT_FALSE(in().pointerHeld()) << "a finger down before stays no main pointer";

  write().setPointer({40, 40}, false);  // the hovering mouse, while no press is main
  EXPECT_EQ(in().pointerPosition(), vec2(40, 40));
  write().setTouch(4, {700, 100}, true);
  EXPECT_TRUE(in().pointerPressed());
  EXPECT_EQ(in().pointerPosition(), vec2(700, 100));
  write().setPointer({60, 60}, true);  // a mouse press under way does not take it over
  EXPECT_EQ(in().pointerPosition(), vec2(700, 100));
}

// Two fingers press two buttons at once and each clicks on its own lift; a finger that slides off
// its button and lifts elsewhere clicks nothing, as the mouse does.
TEST_F(InputTest, TwoFingersPressTwoButtonsAtOnceAndEachClicksOnItsOwnLift) {
  twoButtons();
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    clicksA_ = clicksB_ = 0;
    const eng::PointerId a = 10 * round + 1, b = 10 * round + 2;
    write().setTouch(a, onA_, true);
    write().setTouch(b, onB_, true);
    h_.step();
    EXPECT_EQ(state("Canvas/A"), eng::Selectable::State::Pressed);
    EXPECT_EQ(state("Canvas/B"), eng::Selectable::State::Pressed);
    write().setTouch(b, onB_, false);
    h_.step();
    EXPECT_EQ(clicksB_, 1);
    EXPECT_EQ(clicksA_, 0) << "A is still held";
    EXPECT_EQ(state("Canvas/A"), eng::Selectable::State::Pressed);
    write().setTouch(a, onB_, true);  // slides onto B
    h_.step();
    write().setTouch(a, onB_, false);
    h_.step();
    EXPECT_EQ(clicksA_, 0);
    EXPECT_EQ(clicksB_, 1);
    // The mouse is one more pointer: it clicks A while a finger holds B.
    write().setTouch(b + 100, onB_, true);
    write().setPointer(onA_, false);
    h_.step();
    write().setPointer(onA_, true);
    h_.step();
    write().setPointer(onA_, false);
    h_.step();
    EXPECT_EQ(clicksA_, 1);
    EXPECT_EQ(clicksB_, 1);
    write().setTouch(b + 100, onB_, false);
    write().setPointer(open_, false);
    h_.step();
    EXPECT_EQ(clicksB_, 2);
  }
}

// The drag of the frame comes from the pointers that went down on the open view (and the
// hovering mouse), never from a finger that holds a control.
TEST_F(InputTest, TheCameraDragComesOnlyFromPointersThatNoGraphicOwns) {
  twoButtons();
  write().setTouch(1, onA_, true);
  write().setTouch(2, open_, true);
  h_.step();
  EXPECT_TRUE(pointer(1)->onUi);
  EXPECT_FALSE(pointer(2)->onUi);
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    write().setTouch(1, onA_ + vec2(300, 0), true);  // the control's finger moves a lot
    EXPECT_FLOAT_EQ(in().axis("Mouse X"), 0.f);
    write().setTouch(2, open_ + vec2(40.f * float(i), -20.f * float(i)), true);
    EXPECT_FLOAT_EQ(in().axis("Mouse X"), 4.f) << "0.1 per pixel";
    EXPECT_FLOAT_EQ(in().axis("Mouse Y"), -2.f);
    h_.step();
    EXPECT_FLOAT_EQ(in().axis("Mouse X"), 0.f) << "the drag is the frame's";
    write().setTouch(1, onA_, true);
  }
  write().setTouch(1, onA_, false);
  write().setTouch(2, open_, false);
  h_.step();
  write().setPointer(open_, false);
  write().setPointer(open_ + vec2(10, 0), false);
  EXPECT_FLOAT_EQ(in().axis("Mouse X"), 1.f) << "the hovering mouse drags";
}

TEST_F(InputTest, TheLastDeviceIsTheOneOfTheLastPressOrMovement) {
  struct Case {
    const char* what;
    std::function<void(eng::InputWriter)> write;
    InputDevice device;
  };
  const Case cases[] = {
      {"finger",
       [](eng::InputWriter w) {
         w.setTouch(5, {1, 1}, true);
       },
       InputDevice::Touch},
      {"key", [](eng::InputWriter w) { w.setKey("f", true); }, InputDevice::Keyboard},
      {"pad button", [](eng::InputWriter w) { w.setKey("pad y", true); }, InputDevice::Gamepad},
      {"mouse",
       [](eng::InputWriter w) {
         w.setPointer({3, 3}, false);
       },
       InputDevice::Keyboard},
      {"stick", [](eng::InputWriter w) { w.noteGamepad(); }, InputDevice::Gamepad},
      {"finger again",
       [](eng::InputWriter w) {
         w.setTouch(6, {1, 1}, true);
       },
       InputDevice::Touch},
      // Releases and writes that change nothing say nothing about the player's hands.
      {"key up", [](eng::InputWriter w) { w.setKey("f", false); }, InputDevice::Touch},
      {"mouse still",
       [](eng::InputWriter w) {
         w.setPointer({3, 3}, false);
       },
       InputDevice::Touch},
      {"axis", [](eng::InputWriter w) { w.setAxis("Vertical", 1.f); }, InputDevice::Touch},
  };
  EXPECT_EQ(in().lastDevice(), InputDevice::Keyboard) << "before any input";
  for (const Case& c : cases) {
    c.write(write());
    h_.step();
    EXPECT_EQ(in().lastDevice(), c.device) << c.what;
  }
}

TEST_F(InputTest, TheStrongestAndLongestRumbleOfAFrameIsHandedOverOnce) {
  EXPECT_EQ(write().takeRumble().seconds, 0.f) << "nothing asked";
  in().rumble(0.3f, 0.4f);
  in().rumble(0.8f, 0.1f);
  in().rumble(2.f, -1.f);  // refused: no time
  in().rumble(NAN, 1.f);   // refused
  const eng::RumbleRequest r = write().takeRumble();
  EXPECT_FLOAT_EQ(r.strength, 0.8f);
  EXPECT_FLOAT_EQ(r.seconds, 0.4f);
  EXPECT_EQ(write().takeRumble().seconds, 0.f) << "taken";
  in().rumble(5.f, 0.2f);
  EXPECT_FLOAT_EQ(write().takeRumble().strength, 1.f);
}

}  // namespace
