// The keys screen of the main menu's settings in a real window (run under xvfb-run; skipped
// without a display): SDL mouse, touch, key and gamepad events pick an action and bind the next
// key or pad button to it, a key another action holds is refused with a line naming that action,
// Escape cancels, and reset puts every key back. With CURBLINE_SCREENS_DIR set, the screen is also
// saved there as menu-keys-1280x720.png and menu-keys-capture-1280x720.png.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/window_driver.h"
#include "game/menus/key_bindings_panel.h"
#include "game/menus/main_menu.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace {

using Keys = std::vector<std::string>;

// Scene paths of the keys screen. The capture box and the message both lie under the panel, so
// closing the panel takes them off the screen too.
constexpr const char* kPanel = "Canvas/KeysPanel";
constexpr const char* kCapture = "Canvas/KeysPanel/Capture";
constexpr const char* kMessage = "Canvas/KeysPanel/Box/Message";

// Starts each test on the open keys screen of a real windowed game. Tests act through `driver_`,
// which feeds input to the game's window, and then read the result from the label texts, the live
// bindings and the preferences.
class KeyBindingsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here or below ends SetUp early and the test body does not run. TearDown still does,
    // and resetting a pointer that was never filled does nothing.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    eng::setLogEcho(false);
    MainMenu::resetForTests();
    app::Options o;
    o.scene = "MainMenu";
    o.dataDir = data_.path().string();
    game_ = std::make_unique<app::GameApp>(o);
    // Needs the game built just before, since the driver works on that game's engine.
    driver_ = std::make_unique<test::WindowDriver>(engine(), 1280, 720);
    if (!driver_->ok()) GTEST_SKIP() << "no OpenGL window on this display";
    ASSERT_TRUE(game_->loadFirstScene());
    driver_->frames(1);
    // Reaches the keys screen by the menu's own buttons, so a broken button on the way fails here
    // and not inside a test.
    click("Canvas/Main/Settings");
    click("Canvas/SettingsPanel/Box/Keys");
    ASSERT_TRUE(shown(kPanel));
  }
  void TearDown() override {
    driver_.reset();  // before its engine
    game_.reset();
  }

  eng::Engine& engine() { return game_->engine(); }
  eng::GameObject* find(const std::string& path) {
    return test::findAnyObject(engine().scene(), path);
  }
  // False for a missing object as well as an inactive one, so the tests see a box shown before
  // they expect it gone.
  bool shown(const std::string& path) {
    eng::GameObject* o = find(path);
    return o && o->activeInHierarchy();
  }
  // The assertion returns from this helper only; the calling test goes on, already marked as
  // failed.
  void click(const std::string& path) {
    ASSERT_NE(find(path), nullptr) << path;
    driver_->click(find(path));
  }
  std::string text(const std::string& path) {
    eng::GameObject* o = find(path);
    const eng::Text* t = o ? o->getComponent<eng::Text>() : nullptr;
    // The placeholder makes a wrong path show up in the failed comparison instead of dereferencing
    // null.
    return t ? t->text() : "<no text at " + path + ">";
  }
  // Takes the action's name, not its label: "SteerLeft" gives "Steer left: Left, A".
  std::string row(const std::string& action) {
    return text(std::string(kPanel) + "/Box/Rows/" + action + "/Label");
  }
  // `name` must be an existing action, because the lookup's result is dereferenced directly.
  const eng::InputBindings::Action& action(const std::string& name) {
    return *engine().input().bindings().find(name);
  }

  // gtest builds a new fixture for each test, so every test has its own data folder object and
  // keys stored by one are kept apart from the next.
  test::TempDir data_{"curbline-keys-window"};
  std::unique_ptr<app::GameApp> game_;
  std::unique_ptr<test::WindowDriver> driver_;
};

TEST_F(KeyBindingsWindow, EveryActionIsListedWithItsKeys) {
  const auto& actions = engine().input().bindings().actions();
  ASSERT_FALSE(actions.empty());
  // Equal counts also catch a row that belongs to no action, which the loop below would miss.
  EXPECT_EQ(find(std::string(kPanel) + "/Box/Rows")->transform().children().size(), actions.size());
  for (const auto& a : actions) {
    SCOPED_TRACE(a.name);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // row begins with the label.
    EXPECT_EQ(row(a.name).rfind(a.label + ": ", 0), 0u) << row(a.name);
  }
  EXPECT_EQ(row("SteerLeft"), "Steer left: Left, A");
  EXPECT_EQ(row("Handbrake"), "Handbrake: Space, pad A, pad B");
  if (const char* dir = std::getenv("CURBLINE_SCREENS_DIR")) {
    driver_->shot(dir, "menu-keys");
    click(std::string(kPanel) + "/Box/Rows/SteerLeft");
    driver_->shot(dir, "menu-keys-capture");
  }
}

TEST_F(KeyBindingsWindow, TheNextKeyBindsAndIsKeptAcrossPresses) {
  const struct {
    SDL_Keycode key;
    const char* name;
    const char* label;
  } cases[] = {{SDLK_i, "i", "Throttle: I"}, {SDLK_UP, "up", "Throttle: Up"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    click(std::string(kPanel) + "/Box/Rows/Throttle");
    ASSERT_TRUE(shown(kCapture));
    EXPECT_EQ(text(std::string(kCapture) + "/Box/Prompt"),
              "Press a key or pad button for Throttle");
    driver_->type(c.key);
    EXPECT_FALSE(shown(kCapture));
    EXPECT_EQ(action("Throttle").keys, Keys{c.name});
    EXPECT_EQ(row("Throttle"), c.label);
    EXPECT_NE(engine().prefs().getInt("Bind.Throttle"), 0) << "stored for the next run";
  }
  // The bound key drives at once.
  SDL_Event e{};
  // Press and release are pushed separately with a frame between, so the key is still down when
  // the action is queried. SDL copies a pushed event, so `e` can be reused for the release.
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = SDLK_UP;
  SDL_PushEvent(&e);
  driver_->frames(1);
  EXPECT_TRUE(engine().input().actionHeld("Throttle"));
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  SDL_PushEvent(&e);
  driver_->frames(1);
}

TEST_F(KeyBindingsWindow, TheKeyboardAloneRebinds) {
  driver_->type(SDLK_DOWN);  // the focus comes to the first row
  driver_->type(SDLK_RETURN);
  ASSERT_TRUE(shown(kCapture)) << "Enter presses the focused row";
  EXPECT_EQ(action("Throttle").keys, (Keys{"up", "w"})) << "the Enter that opened it binds nothing";
  driver_->type(SDLK_k);
  EXPECT_FALSE(shown(kCapture));
  // The new key takes the place of both old ones, Up and W.
  EXPECT_EQ(action("Throttle").keys, Keys{"k"});
  EXPECT_EQ(text(kMessage), "Throttle is now K");
}

TEST_F(KeyBindingsWindow, AKeyAnotherActionHoldsIsRefusedByName) {
  driver_->tap(find(std::string(kPanel) + "/Box/Rows/Throttle"));
  ASSERT_TRUE(shown(kCapture));
  // S is the second of Brake's keys, so the refusal has to look beyond an action's first key.
  driver_->type(SDLK_s);
  EXPECT_EQ(text(kMessage), "S is already bound to Brake");
  // Neither side may change: Throttle keeps its pair and Brake does not lose S.
  EXPECT_EQ(action("Throttle").keys, (Keys{"up", "w"}));
  EXPECT_EQ(action("Brake").keys, (Keys{"down", "s"}));
  EXPECT_EQ(row("Throttle"), "Throttle: Up, W");
  EXPECT_FALSE(shown(kCapture));
}

TEST_F(KeyBindingsWindow, EscapeCancelsAndLeavesTheKeysScreenOpen) {
  click(std::string(kPanel) + "/Box/Rows/Horn");
  ASSERT_TRUE(shown(kCapture));
  // The capture takes this Escape for itself: it is not bound to Horn, and the panel behind stays
  // open.
  driver_->type(SDLK_ESCAPE);
  EXPECT_FALSE(shown(kCapture));
  EXPECT_TRUE(shown(kPanel));
  EXPECT_EQ(action("Horn").keys, Keys{"h"});
  driver_->type(SDLK_ESCAPE);  // then Escape closes the keys screen, back to the settings
  EXPECT_FALSE(shown(kPanel));
  EXPECT_TRUE(shown("Canvas/SettingsPanel"));
}

TEST_F(KeyBindingsWindow, APadButtonBindsThePadSide) {
  test::VirtualPad pad;
  if (!pad.ok()) GTEST_SKIP() << "SDL has no virtual joysticks here";
  driver_->frames(2);  // the window opens the pad
  click(std::string(kPanel) + "/Box/Rows/Horn");
  pad.press(*driver_, SDL_CONTROLLER_BUTTON_RIGHTSTICK);
  // Keyboard and pad bindings are separate lists: the pad button leaves H in place, and the label
  // shows the keys first, then the pad buttons.
  EXPECT_EQ(action("Horn").keys, Keys{"h"});
  EXPECT_EQ(action("Horn").pad, Keys{"pad rs"});
  EXPECT_EQ(row("Horn"), "Horn: H, pad RS");
}

TEST_F(KeyBindingsWindow, ResetPutsEveryKeyBack) {
  click(std::string(kPanel) + "/Box/Rows/Horn");
  driver_->type(SDLK_j);
  // Fatal, because without a changed key the reset would have nothing to undo and the checks below
  // would prove nothing.
  ASSERT_EQ(action("Horn").keys, Keys{"j"});
  click(std::string(kPanel) + "/Box/Reset");
  EXPECT_EQ(action("Horn").keys, Keys{"h"});
  EXPECT_EQ(row("Horn"), "Horn: H");
  // Binding a key makes this preference nonzero, so 0 shows that the reset reaches the stored
  // value as well as the live binding.
  EXPECT_EQ(engine().prefs().getInt("Bind.Horn"), 0);
}

}  // namespace
