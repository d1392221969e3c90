/// A hidden game window driven as a player's hand would: SDL mouse and touch events at the
/// widgets' screen centres, frames that poll them, waits on what the game shows, and screenshots
/// of chosen frames. Skips need a display (run under xvfb-run). The driver must go before the
/// engine it was made for.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/host/window.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "support/wait_on_state.h"

namespace test {

/// As framesUntil, with game time standing while background work is under way: `frame` runs only
/// once a job waits on the engine's main thread, to deliver it. For work that the game expects to
/// end within seconds of its own time (the splash's fetch before its interstitial is due), which
/// frames run faster than real time would otherwise outrun.
inline bool deliveriesUntil(eng::Engine& engine, const std::function<bool()>& done,
                            const std::function<void()>& frame) {
  return framesUntil(done, [&] {
    if (!engine.mainThread().empty()) frame();
  });
}

class WindowDriver {
 public:
  static constexpr float kFrameDt = 1.f / 60.f;

  /// Opens a hidden window of `width` x `height` on `engine`; ok() is false without one.
  WindowDriver(eng::Engine& engine, int width, int height) : engine_(engine) {
    render::WindowOptions w;
    w.width = width, w.height = height, w.hidden = true, w.vsync = false;
    window_ = render::makeWindow(engine, w);
  }
  bool ok() const { return window_ != nullptr; }
  render::Window& window() { return *window_; }

  /// Polls the window's events, then runs a frame: the frame sees what the events wrote.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      window_->pollEvents();
      eng::host(engine_).frame(kFrameDt);
    }
  }
  /// Frames until `done` holds; false once kStuckAfter has passed without.
  bool until(const std::function<bool()>& done) {
    return framesUntil(done, [this] { frames(1); });
  }
  /// The object's centre in SDL window coordinates (origin top-left).
  SDL_Point at(eng::GameObject* object) {
    const glm::ivec2 screen{window_->width(), window_->height()};
    const glm::vec2 c = object ? eng::uiScreenRect(*object, screen).center() : glm::vec2(0.f);
    return {static_cast<int>(c.x), window_->height() - static_cast<int>(c.y)};
  }

  static void mouse(Uint32 type, SDL_Point p) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = p.x, e.motion.y = p.y;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = p.x, e.button.y = p.y;
    }
    SDL_PushEvent(&e);
  }
  /// A finger event at (x, y), fractions of the window from the top left, as SDL reports them.
  static void finger(Uint32 type, float x, float y, SDL_FingerID id = 7) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x, e.tfinger.y = y;
    SDL_PushEvent(&e);
  }
  /// A finger event at the object's centre.
  void finger(Uint32 type, eng::GameObject* object, SDL_FingerID id) {
    EXPECT_NE(object, nullptr);
    const SDL_Point p = at(object);
    finger(type, float(p.x) / float(window_->width()), float(p.y) / float(window_->height()), id);
  }
  /// A click as the mouse makes it: over the widget, down in one frame, up in the next.
  void click(eng::GameObject* object) {
    EXPECT_NE(object, nullptr);
    const SDL_Point p = at(object);
    mouse(SDL_MOUSEMOTION, p);
    frames(1);
    mouse(SDL_MOUSEBUTTONDOWN, p);
    frames(1);
    mouse(SDL_MOUSEBUTTONUP, p);
    frames(3);
  }
  /// A tap as a finger makes it on the widget: down in one frame, up in the next.
  void tap(eng::GameObject* object) {
    EXPECT_NE(object, nullptr);
    const SDL_Point p = at(object);
    const float x = float(p.x) / float(window_->width()), y = float(p.y) / float(window_->height());
    finger(SDL_FINGERDOWN, x, y);
    frames(1);
    finger(SDL_FINGERUP, x, y);
    frames(3);
  }
  /// A key going down or up as the keyboard sends it; the window reads it at its next poll.
  static void key(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  }
  /// A key as the keyboard sends it: down in one frame, up in the next.
  void type(SDL_Keycode code) {
    key(code, true);
    frames(1);
    key(code, false);
    frames(1);
  }
  /// Renders one frame (software GL is slow, so only these frames draw) and, with a folder,
  /// saves it there as `<name>-<width>x<height>.png`.
  void shot(const std::filesystem::path& dir, const std::string& name) {
    eng::host(engine_).setRenderOutput(window_.get());
    frames(1);
    eng::host(engine_).setRenderOutput(nullptr);
    if (dir.empty()) return;
    std::filesystem::create_directories(dir);
    const auto file = dir / (name + "-" + std::to_string(window_->width()) + "x" +
                             std::to_string(window_->height()) + ".png");
    EXPECT_TRUE(window_->saveScreenshot(file)) << file;
  }

 private:
  eng::Engine& engine_;
  std::unique_ptr<render::Window> window_;
};

/// A gamepad as SDL sees one plugged in: a virtual game controller, which the window opens as it
/// opens a real one, with buttons the test presses. Make it after the window (SDL's controller
/// support starts with the window); ok() is false where SDL has no virtual joysticks. The hidden
/// window never has the focus, so the pad's buttons are let through without it, as the focused
/// window of a player's game lets them through.
class VirtualPad {
 public:
  /// With `rumbles`, the pad has rumble motors and records what it is asked.
  explicit VirtualPad(bool rumbles = false) {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    if (rumbles) {
      desc.userdata = this;
      desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
        if (low || high) static_cast<VirtualPad*>(self)->rumbled_ = {low, high};
        return 0;
      };
    }
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
  }
  ~VirtualPad() {
    if (joystick_) SDL_JoystickClose(joystick_);
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
  }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  bool ok() const { return joystick_ != nullptr; }
  /// Holds or lets go of a button; the window reads it at its next poll.
  void set(SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
  }
  /// Moves an axis (-32768..32767; a trigger is released at -32768, as SDL reads it from the
  /// joystick's whole axis); the window reads it at its next poll.
  void move(SDL_GameControllerAxis axis, Sint16 value) {
    SDL_JoystickSetVirtualAxis(joystick_, axis, value);
  }
  /// The strongest motor speeds of the last rumble asked of it (0 when none), then forgets it.
  std::pair<Uint16, Uint16> takeRumble() { return std::exchange(rumbled_, {0, 0}); }
  /// A press: down for one frame of `driver`, up for the next.
  void press(WindowDriver& driver, SDL_GameControllerButton button) {
    set(button, true);
    driver.frames(1);
    set(button, false);
    driver.frames(1);
  }

 private:
  int index_ = -1;
  SDL_Joystick* joystick_ = nullptr;
  std::pair<Uint16, Uint16> rumbled_{0, 0};
};

}  // namespace test
