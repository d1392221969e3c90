// The window's translation of SDL events into eng::Input, fed with synthetic events under a
// display (xvfb-run); skipped without one. Also the OpenGL ES 3.0 path, the screenshot folder and
// the software rasteriser's thread count.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window_driver.h"
#include "platform/engine.h"
#include "platform/host/log_capture.h"
#include "platform/host/window.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/render.h"
#include "render/screenshot.h"
#include "render/window_fixture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Events are pushed into SDL's real queue and read back through engine_'s input, so the window's
// own translation is what runs. A test pushes first and then calls poll(); nothing reaches the
// input before that.
class WindowInputTest : public test::WindowFixture {
 protected:
  void open(bool gles = false) {
    openWindow(200, 100, gles);
    // GTEST_SKIP returns only from openWindow, so without this check the next line would use a
    // null window.
    if (IsSkipped()) return;
    window_->pollEvents();  // drain start-up events
  }
  void SetUp() override { open(); }

  // SDL_PushEvent copies the event into the queue, so a local one is enough here and in the
  // helpers below. The modifiers travel in the event itself and are not taken from keys pressed
  // earlier.
  static void key(SDL_Keycode k, bool down, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = k;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  // Coordinates are window pixels counted from the top left, as SDL gives them; the input turns
  // them over.
  static void button(int x, int y, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x, e.button.y = y;
    SDL_PushEvent(&e);
  }
  static void motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x, e.motion.y = y;
    SDL_PushEvent(&e);
  }
  // Unlike the mouse, a finger's position is a fraction of the window, 0 to 1, again from the top.
  static void finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x, e.tfinger.y = y;
    SDL_PushEvent(&e);
  }
  // One frame of the window loop: the frame that consumed the last events clears their edges, then
  // the new events arrive.
  bool poll() {
    eng::host(*engine_).frame(0.f);
    // False once the window has been asked to close.
    return window_->pollEvents();
  }
  eng::Input& input() { return engine_->input(); }
};

TEST_F(WindowInputTest, ArrowsAndWasdDriveTheAxesAndSpaceIsTheHandbrake) {
  struct Case {
    SDL_Keycode key;
    const char* axis;
    float value;
  };
  const Case cases[] = {
      {SDLK_LEFT, "Horizontal", -1.f}, {SDLK_d, "Horizontal", 1.f},    {SDLK_UP, "Vertical", 1.f},
      {SDLK_s, "Vertical", -1.f},      {SDLK_SPACE, "Handbrake", 1.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.axis);
    // Every key is released and its axis seen back at 0 before the next case, so no case leans on
    // another.
    key(c.key, true);
    poll();
    EXPECT_FLOAT_EQ(input().axis(c.axis), c.value);
    key(c.key, false);
    poll();
    EXPECT_FLOAT_EQ(input().axis(c.axis), 0.f);
  }
  // Left gives -1 and right +1, which sum to 0 although both keys stay held.
  key(SDLK_LEFT, true);
  key(SDLK_RIGHT, true);
  poll();
  EXPECT_FLOAT_EQ(input().axis("Horizontal"), 0.f) << "opposite keys cancel";
  EXPECT_TRUE(input().key("left"));
  EXPECT_TRUE(input().keyPressed("right"));
  // No new event is pushed: the frame inside poll() clears the press edge, and the held state has
  // to outlast it.
  poll();
  EXPECT_FALSE(input().keyPressed("right")) << "a press lasts one frame";
  EXPECT_TRUE(input().key("right"));
}

TEST_F(WindowInputTest, GamepadButtonsAreTheMenuKeysAndEnterAndEscapeKeepTheirNames) {
  const std::pair<Uint8, const char*> pad[] = {{SDL_CONTROLLER_BUTTON_A, "pad a"},
                                               {SDL_CONTROLLER_BUTTON_B, "pad b"},
                                               {SDL_CONTROLLER_BUTTON_DPAD_UP, "pad up"},
                                               {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "pad down"},
                                               {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "pad left"},
                                               {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "pad right"}};
  for (auto [button, name] : pad) {
    SCOPED_TRACE(name);
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = button;
    SDL_PushEvent(&e);
    poll();
    EXPECT_TRUE(input().keyPressed(name));
    // The same event is sent again with only its type changed, so the button number still matches
    // the press.
    e.type = SDL_CONTROLLERBUTTONUP;
    SDL_PushEvent(&e);
    poll();
    EXPECT_FALSE(input().key(name));
  }
  for (auto [k, name] : {std::pair{SDLK_RETURN, "return"}, std::pair{SDLK_KP_ENTER, "keypad enter"},
                         std::pair{SDLK_ESCAPE, "escape"}}) {
    key(k, true);
    poll();
    EXPECT_TRUE(input().keyPressed(name)) << name;
    key(k, false);
    poll();
  }
}

TEST_F(WindowInputTest, QAndETiltTheDevice) {
  key(SDLK_e, true);
  poll();
  // The vector turns instead of growing: as x gains, the other components must shrink to keep the
  // length at 1.
  glm::vec3 a = input().acceleration();
  EXPECT_GT(a.x, 0.3f);
  EXPECT_NEAR(glm::length(a), 1.f, 1e-4f) << "still one g";
  key(SDLK_e, false);
  key(SDLK_q, true);
  poll();
  EXPECT_LT(input().acceleration().x, -0.3f);
}

TEST_F(WindowInputTest, MouseIsThePointerWithOriginBottomLeft) {
  // 20 from the top of a 100 high window is 80 from the bottom. The factors height() / 100 and
  // width() / 200 allow for a drawable whose pixel size differs from the window's.
  motion(50, 20);
  poll();
  EXPECT_FLOAT_EQ(input().pointerPosition().x, 50.f * window_->width() / 200.f);
  EXPECT_FLOAT_EQ(input().pointerPosition().y, (100.f - 20.f) * window_->height() / 100.f);
  EXPECT_FALSE(input().pointerHeld());
  button(60, 20, true);
  poll();
  EXPECT_TRUE(input().pointerPressed());
  EXPECT_TRUE(input().pointerHeld());
  motion(70, 20);
  poll();
  EXPECT_FALSE(input().pointerPressed());
  // The button event at 60 has already moved the pointer there, so this step is 60 to 70, not 50
  // to 70: 10 pixels at 0.1 give 1.
  EXPECT_NEAR(input().axis("Mouse X"), 1.f * window_->width() / 200.f, 1e-4f)
      << "10 px at 0.1 each";
  // Down and up within one frame still count as a press and a release.
  button(70, 20, false);
  button(70, 20, true);
  button(70, 20, false);
  poll();
  EXPECT_TRUE(input().pointerPressed());
  EXPECT_TRUE(input().pointerReleased());
  EXPECT_FALSE(input().pointerHeld());
}

// Null means that no pointer has the id, which is how the tests see that a finger is gone. Look it
// up again after each poll, since the list changes as fingers come and go.
const eng::Pointer* pointerOf(const eng::Input& in, eng::PointerId id) {
  for (const eng::Pointer& p : in.pointers())
    if (p.id == id) return &p;
  return nullptr;
}

// Each finger SDL reports is a pointer of its own, by an id no later finger reuses; the first down
// is the main pointer until it lifts, and the mouse is one more pointer beside them.
TEST_F(WindowInputTest, EveryFingerIsAPointerOfItsOwnAndTheFirstDownIsTheMainOne) {
  // The second round repeats everything with new SDL ids, 14 to 16 after 7 to 9, so a finger or
  // main pointer left over from the first would spoil its counts.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const SDL_FingerID a = 7 * round, b = 7 * round + 1, c = 7 * round + 2;
    finger(SDL_FINGERDOWN, a, 0.25f, 0.5f);
    finger(SDL_FINGERDOWN, b, 0.9f, 0.9f);
    finger(SDL_FINGERDOWN, c, 0.5f, 0.1f);
    motion(10, 10);
    poll();
    ASSERT_EQ(input().pointers().size(), 4u) << "the mouse and three fingers";
    EXPECT_TRUE(input().pointerHeld());
    // The main pointer sits at the first finger's 0.25, although two fingers and a mouse motion
    // arrived after it.
    EXPECT_NEAR(input().pointerPosition().x, 0.25f * window_->width(), 1e-3f);
    std::vector<eng::PointerId> fingers;
    for (const eng::Pointer& p : input().pointers())
      if (p.id != eng::Pointer::kMouse) {
        EXPECT_TRUE(p.held && p.pressed);
        fingers.push_back(p.id);
      }
    // An assertion, because the indexing below needs all three. The list is taken to be in the
    // order the fingers went down, so fingers[2] is c.
    ASSERT_EQ(fingers.size(), 3u);
    EXPECT_TRUE(fingers[0] != fingers[1] && fingers[1] != fingers[2] && fingers[0] != fingers[2]);
    const eng::Pointer* third = pointerOf(input(), fingers[2]);
    // c went down at 0.1 from the top, which is 0.9 from the bottom.
    EXPECT_NEAR(third->position.y, 0.9f * window_->height(), 1e-3f) << "origin bottom-left";

    finger(SDL_FINGERMOTION, b, 0.8f, 0.9f);
    finger(SDL_FINGERUP, c, 0.5f, 0.1f);
    poll();
    // From 0.9 to 0.8 of the width is a tenth to the left, for example -20 on a drawable 200 wide.
    EXPECT_NEAR(pointerOf(input(), fingers[1])->moved.x, -0.1f * window_->width(), 1e-3f);
    // A lifted finger stays listed for the frame that reports its release; the poll after that one
    // must drop it.
    EXPECT_TRUE(pointerOf(input(), fingers[2])->released);
    EXPECT_TRUE(input().pointerHeld()) << "a later finger's lift is not the main pointer's";
    finger(SDL_FINGERUP, a, 0.3f, 0.5f);
    poll();
    EXPECT_TRUE(input().pointerReleased());
    EXPECT_FALSE(input().pointerHeld());
    EXPECT_EQ(pointerOf(input(), fingers[2]), nullptr) << "gone a frame after it lifted";
    finger(SDL_FINGERUP, b, 0.8f, 0.9f);
    poll();
    // The first poll delivers the lift and the second removes the pointer, so one alone would
    // still find two.
    poll();
    EXPECT_EQ(input().pointers().size(), 1u) << "only the mouse is left";
  }
}

// The hints on screen follow the device the player touched last, whatever the window hears.
TEST_F(WindowInputTest, TheLastDeviceIsWhatThePlayerTouchedLast) {
  // The steps build on each other: the last one moves finger 3, which the first put down and
  // nothing has lifted. A mouse counts as Keyboard, since the two are used together.
  const struct {
    const char* what;
    std::function<void()> send;
    eng::InputDevice device;
  } steps[] = {
      {"finger", [] { finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f); }, eng::InputDevice::Touch},
      {"key", [] { key(SDLK_f, true); }, eng::InputDevice::Keyboard},
      {"pad button",
       [] {
         SDL_Event e{};
         e.type = SDL_CONTROLLERBUTTONDOWN;
         e.cbutton.button = SDL_CONTROLLER_BUTTON_Y;
         SDL_PushEvent(&e);
       },
       eng::InputDevice::Gamepad},
      {"mouse", [] { motion(30, 30); }, eng::InputDevice::Keyboard},
      {"finger again", [] { finger(SDL_FINGERMOTION, 3, 0.6f, 0.5f); }, eng::InputDevice::Touch},
  };
  for (const auto& step : steps) {
    step.send();
    poll();
    EXPECT_EQ(input().lastDevice(), step.device) << step.what;
  }
}

// Pads plug in and out while the game runs, each one opened through SDL's controller database; a
// button is held while any pad holds it, and a pad that goes lets go of what it held. The game's
// rumble reaches every pad that has motors.
TEST_F(WindowInputTest, GamepadsComeAndGoAndRumbleWhereTheyCan) {
  // Capturing starts before the pads exist, so that their connection lines are caught.
  eng::LogCapture log;
  auto rumbling = std::make_unique<test::VirtualPad>(true);
  auto plain = std::make_unique<test::VirtualPad>(false);
  if (!rumbling->ok() || !plain->ok()) GTEST_SKIP() << "no virtual gamepads: " << SDL_GetError();
  auto connected = [&] {
    int n = 0;
    // A find result of 0 means the line begins with the text; a mention further along is not
    // counted.
    for (const std::string& line : log.lines()) n += line.find("RENDER: gamepad") == 0;
    return n;
  };
  // A new pad may take several polls to show up, so this waits for both but gives up after 100.
  for (int i = 0; i < 100 && connected() < 2; ++i) poll();
  ASSERT_EQ(connected(), 2);
  EXPECT_TRUE(log.contains("connected, with rumble"));

  // The second press must raise a fresh edge, which fails if the first left either pad counted as
  // holding the button.
  for (int press = 1; press <= 2; ++press) {
    SCOPED_TRACE("press " + std::to_string(press));
    rumbling->set(SDL_CONTROLLER_BUTTON_A, true);
    plain->set(SDL_CONTROLLER_BUTTON_A, true);
    poll();
    EXPECT_TRUE(input().keyPressed("pad a"));
    EXPECT_FLOAT_EQ(input().axis("Handbrake"), 1.f) << "A is bound to the handbrake";
    EXPECT_EQ(input().lastDevice(), eng::InputDevice::Gamepad);
    rumbling->set(SDL_CONTROLLER_BUTTON_A, false);
    poll();
    EXPECT_TRUE(input().key("pad a")) << "the other pad still holds it";
    plain->set(SDL_CONTROLLER_BUTTON_A, false);
    poll();
    EXPECT_FALSE(input().key("pad a"));
  }

  // Full right on the stick is +1 and the A key is -1, so they cancel; letting the key go leaves
  // the stick's 1.
  rumbling->move(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  key(SDLK_a, true);  // the keyboard's share adds to the stick's
  poll();
  EXPECT_FLOAT_EQ(input().axis("Horizontal"), 0.f);
  key(SDLK_a, false);
  poll();
  EXPECT_FLOAT_EQ(input().axis("Horizontal"), 1.f);
  EXPECT_NEAR(input().acceleration().x, 1.f, 1e-4f) << "the stick tilts the phone too";
  rumbling->move(SDL_CONTROLLER_AXIS_LEFTX, 0);

  engine_->input().rumble(0.5f, 0.2f);
  poll();
  poll();
  const auto [low, high] = rumbling->takeRumble();
  // Half of SDL's motor range of 65535 is 32767.5, and the tolerance of 1 accepts rounding either
  // way.
  EXPECT_NEAR(low, 32767, 1);
  EXPECT_NEAR(high, 32767, 1);

  plain->set(SDL_CONTROLLER_BUTTON_START, true);
  poll();
  EXPECT_TRUE(input().key("pad start"));
  // No button-up is sent, so the window itself has to release Start when the pad goes.
  plain.reset();  // unplugged with Start held
  for (int i = 0; i < 100 && !log.contains("disconnected"); ++i) poll();
  EXPECT_TRUE(log.contains("disconnected"));
  EXPECT_FALSE(input().key("pad start")) << "a pad that went holds nothing";
  rumbling->set(SDL_CONTROLLER_BUTTON_X, true);
  poll();
  EXPECT_TRUE(input().keyPressed("pad x")) << "the pad left behind goes on working";
}

TEST_F(WindowInputTest, F11AndAltEnterToggleFullscreen) {
  ASSERT_FALSE(window_->fullscreen());
  key(SDLK_F11, true);
  poll();
  EXPECT_TRUE(window_->fullscreen());
  EXPECT_FALSE(input().keyPressed("f11")) << "the window's own keys do not reach the game";
  key(SDLK_F11, false);
  // Enter toggles only because the event carries the Alt modifier; no Alt key is pressed.
  key(SDLK_RETURN, true, KMOD_LALT);
  poll();
  EXPECT_FALSE(window_->fullscreen());
  // The release comes first so that the next press counts as a new one.
  key(SDLK_RETURN, false);
  key(SDLK_RETURN, true);  // Enter alone is an ordinary key
  poll();
  EXPECT_FALSE(window_->fullscreen());
  EXPECT_TRUE(input().keyPressed("return"));
}

TEST_F(WindowInputTest, ClosingTheWindowQuitsTheEngine) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  EXPECT_FALSE(poll());
  EXPECT_TRUE(engine_->quitRequested());
}

TEST_F(WindowInputTest, F12SavesAScreenshotIntoThePicturesFolder) {
  fs::path pictures = dir_ / "Pictures";
  ::setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
  // The folder variable stays set from the key press until the window has closed, so the picture
  // lands in the temporary folder whenever the path is looked up.
  key(SDLK_F12, true);
  poll();
  window_->render(*engine_);
  window_->swap();
  // TearDown resets window_ again, which does nothing to an empty pointer.
  window_.reset();  // the file is written in the background; closing the window waits for it
  ::unsetenv("XDG_PICTURES_DIR");
  ASSERT_TRUE(fs::is_directory(pictures));
  int pngs = 0;
  for (auto& f : fs::directory_iterator(pictures)) pngs += f.path().extension() == ".png";
  EXPECT_EQ(pngs, 1);
}

TEST(ScreenshotPath, UsesXdgPicturesThenHomePictures) {
  ::setenv("XDG_PICTURES_DIR", "/tmp/shots-here", 1);
  EXPECT_EQ(render::defaultScreenshotPath().parent_path(), fs::path("/tmp/shots-here"));
  ::unsetenv("XDG_PICTURES_DIR");
  // HOME may be missing in a bare environment; the fallback is then left unchecked, but the
  // extension is still tested.
  const char* home = std::getenv("HOME");
  if (home) {
    EXPECT_EQ(render::defaultScreenshotPath().parent_path(), fs::path(home) / "Pictures");
  }
  EXPECT_EQ(render::defaultScreenshotPath().extension(), ".png");
}

// Only the context differs from the base fixture. SetUp is virtual, so this one replaces the
// base's and a single window is opened, with gles set.
class GlesWindowTest : public WindowInputTest {
 protected:
  void SetUp() override { open(true); }
};

// Phones offer only OpenGL ES 3.0, so every shader must build and draw there too.
TEST_F(GlesWindowTest, ShadersBuildAndDrawOnOpenGlEs3) {
  // A window may exist without being an ES one, so the context is asked again before anything is
  // drawn.
  if (!window_->gles()) GTEST_SKIP() << "no OpenGL ES 3.0 context on this display";
  eng::Scene& s = engine_->scene();
  auto* cam = s.createObject("Cam");
  cam->transform().setPosition({0.f, 1.f, -5.f});
  cam->transform().lookAt({0.f, 0.f, 0.f});
  cam->addComponent<eng::Camera>()->fog = true;
  auto* sun = s.createObject("Sun");
  sun->transform().lookAt({0.3f, -1.f, 0.2f});
  sun->addComponent<eng::Light>();
  // The box is never moved, and the camera looks at the origin, so the middle pixel read below
  // falls on it.
  auto* box = s.createObject("Box")->addComponent<eng::MeshRenderer>();
  box->color = eng::Color::red();
  box->texture = eng::TextureKind::Brick;
  window_->render(*engine_);
  render::Image img = window_->renderer().readPixels();
  ASSERT_FALSE(img.empty());
  const std::uint8_t* centre = img.pixel(img.width / 2, img.height / 2);
  // Comparing red with blue, not with a fixed level, lets the lighting and brick pattern vary.
  EXPECT_GT(centre[0], 2 * centre[2]) << "the red box is drawn";
  EXPECT_GE(window_->renderer().stats().shadowDrawCalls, 1);
}

}  // namespace

namespace {

// A process pinned to some cores (taskset, a container's CPU set, CI's two cores) gets as many
// rasteriser threads as it may run on, not one per core of the machine.
TEST(SoftwareRasterThreads, FollowTheCoresTheProcessMayRunOn) {
  // Keeps the starting mask, both to choose cores from and to put back at the end for the tests
  // that follow.
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  std::vector<int> cpus;
  // The allowed cores need not start at 0 or be consecutive: with 2 and 5 allowed, pin(2) must
  // pick those and not 0 and 1.
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
  // n may not exceed the number of listed cores, as it indexes them unchecked; the loop below
  // skips larger counts. Pid 0 means the calling thread.
  auto pin = [&](int n) {
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int i = 0; i < n; ++i) CPU_SET(cpus[std::size_t(i)], &some);
    return sched_setaffinity(0, sizeof some, &some) == 0;
  };
  for (int n : {1, 2, 3, 6}) {
    if (n > int(cpus.size())) continue;
    ASSERT_TRUE(pin(n));
    // One core expects 0 threads, which leaves the work to the main thread; above that the count
    // follows the cores up to kSoftwareRasterThreads.
    EXPECT_EQ(render::softwareRasterThreads(),
              n == 1 ? 0 : std::min(n, render::kSoftwareRasterThreads))
        << "pinned to " << n << " cores";
  }
  // The window hands that count to the driver before it loads.
  const char* display = std::getenv("DISPLAY");
  // A value set from outside would hide what the window writes, so this part runs only when the
  // variable is unset, and it is removed again afterwards.
  if (display && *display && !std::getenv("LP_NUM_THREADS")) {
    ASSERT_TRUE(pin(1));
    eng::setLogEcho(false);
    const test::TempDir data("cl-raster-threads");
    eng::EngineConfig cfg;
    cfg.dataDir = data;
    {
      // The inner scope destroys the window and then the engine before the echo and the
      // environment are restored.
      eng::Engine engine(cfg);
      render::WindowOptions o;
      o.hidden = true, o.width = 64, o.height = 64;
      auto window = render::makeWindow(engine, o);
      const char* threads = std::getenv("LP_NUM_THREADS");
      EXPECT_STREQ(threads ? threads : "(unset)", "0") << "one core rasterises on the main thread";
    }
    eng::setLogEcho(true);
    ::unsetenv("LP_NUM_THREADS");
  }
  sched_setaffinity(0, sizeof allowed, &allowed);
}

TEST(NoDisplay, MakeWindowSaysSoOnceAndReturnsNull) {
  const char* display = std::getenv("DISPLAY");
  // Copied into a string because the pointer from getenv may not outlive the unsetenv below.
  std::string saved = display ? display : "";
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string savedWayland = wayland ? wayland : "";
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  const test::TempDir dir("cl-nodisplay");
  {
    eng::setLogEcho(false);
    eng::LogCapture log;
    eng::EngineConfig cfg;
    cfg.dataDir = dir;
    eng::Engine engine(cfg);
    auto window = render::makeWindow(engine);
    EXPECT_EQ(window, nullptr);
    int headless = 0;
    for (const auto& line : log.lines())
      headless += line.find("running headless") != std::string::npos;
    // Exactly one: silence would leave the user without a reason, and a repeat would clutter the
    // log.
    EXPECT_EQ(headless, 1);
    eng::setLogEcho(true);
  }
  // An empty saved value means the variable was unset or empty, and both cases leave it unset.
  if (!saved.empty()) ::setenv("DISPLAY", saved.c_str(), 1);
  if (!savedWayland.empty()) ::setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
}

}  // namespace
