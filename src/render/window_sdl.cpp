#include "platform/host/window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <sched.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <future>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "render/gl_renderer.h"
#include "render/screenshot.h"

namespace render {
namespace {

constexpr float kStickDeadZone = 0.15f;
constexpr float kTriggerNoise = 0.05f;  // a trigger below it has not been touched

std::string keyName(SDL_Keycode key) {
  std::string n = SDL_GetKeyName(key);
  for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
  return n;
}

// Gamepad buttons read as keys, so bindings and menus take them like any other; the sticks and
// triggers stay axes for driving.
const char* padKeyName(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return "pad a";
    case SDL_CONTROLLER_BUTTON_B:
      return "pad b";
    case SDL_CONTROLLER_BUTTON_X:
      return "pad x";
    case SDL_CONTROLLER_BUTTON_Y:
      return "pad y";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return "pad lb";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return "pad rb";
    case SDL_CONTROLLER_BUTTON_BACK:
      return "pad back";
    case SDL_CONTROLLER_BUTTON_START:
      return "pad start";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return "pad ls";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return "pad rs";
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return "pad up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return "pad down";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return "pad left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return "pad right";
    default:
      return nullptr;
  }
}

float stick(Sint16 raw) {
  float v = std::clamp(float(raw) / 32767.f, -1.f, 1.f);
  if (std::abs(v) < kStickDeadZone) return 0.f;
  return (v - std::copysign(kStickDeadZone, v)) / (1.f - kStickDeadZone);
}

class SdlWindow final : public Window {
 public:
  SdlWindow(eng::Engine& engine) : engine_(engine) {}
  ~SdlWindow() override {
    if (pendingWrite_.valid()) pendingWrite_.wait();
    renderer_.reset();
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (padSubsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool open(const WindowOptions& o) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
      padSubsystem_ = true;
    else
      eng::Log::info(std::string("RENDER: no gamepad support (") + SDL_GetError() + ")");
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Desktop core profile first; phones and some ARM boards only offer ES 3.0.
    for (bool es : {o.gles, !o.gles}) {
      SDL_GL_ResetAttributes();
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                          es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
      SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
      SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);   // the renderer draws the 3D view straight in
      SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // contact patches shade each pixel once
      window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 std::max(o.width, 1), std::max(o.height, 1), flags);
      if (!window_) continue;
      context_ = SDL_GL_CreateContext(window_);
      if (context_) {
        gles_ = es;
        break;
      }
      SDL_DestroyWindow(window_);
      window_ = nullptr;
    }
    if (!window_ || !context_) {
      eng::Log::error(std::string("RENDER: no OpenGL 3.3 or OpenGL ES 3.0 context (") +
                      SDL_GetError() + "); running headless");
      return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    setVsync(o.vsync);
    renderer_ = GlRenderer::create(gles_, o.msaa);
    if (!renderer_) {
      eng::Log::error("RENDER: the renderer could not start on this GPU; running headless");
      return false;
    }
    renderer_->setRenderScale(o.renderScale);
    // A still scene is not drawn again: the window goes on showing the frame it has.
    renderer_->setSkipUnchanged(true);
    fullscreen_ = o.fullscreen;
    updateSize();
    return true;
  }

  bool pollEvents() override {
    eng::InputWriter input = eng::host(engine_).input();
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e, input);
    updateAxes(input);
    rumble(input.takeRumble());
    return !closed_;
  }

  bool swap() override {
    if (screenshotPending_) {
      screenshotPending_ = false;
      // Encoding a PNG takes about 100 ms; the game keeps running while a worker writes it.
      if (pendingWrite_.valid()) pendingWrite_.wait();
      Image frame = renderer_->readPixels();
      if (!frame.empty())
        pendingWrite_ = std::async(std::launch::async, [frame = std::move(frame)] {
          return writePng(defaultScreenshotPath(), frame);
        });
    }
    if (!renderer_->drewLastFrame()) return false;
    SDL_GL_SwapWindow(window_);
    renderer_->presented();
    return true;
  }

  GlRenderer& renderer() override { return *renderer_; }
  void render(eng::Engine& engine) override { renderer_->render(engine); }
  bool saveScreenshot(const std::filesystem::path& path) override {
    return renderer_->saveScreenshot(path);
  }
  int width() const override { return renderer_->width(); }
  int height() const override { return renderer_->height(); }
  bool fullscreen() const override { return fullscreen_; }
  bool gles() const override { return gles_; }

  void setFullscreen(bool on) override {
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
      eng::Log::error(std::string("RENDER: cannot switch fullscreen: ") + SDL_GetError());
      return;
    }
    fullscreen_ = on;
    updateSize();
  }

  bool vsync() const override { return SDL_GL_GetSwapInterval() != 0; }

  void setVsync(bool on) override {
    // Adaptive vsync first where offered, so a late frame tears instead of waiting a whole one.
    if (on && SDL_GL_SetSwapInterval(-1) == 0) return;
    if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0 && on)
      eng::Log::info(std::string("RENDER: vsync is not available (") + SDL_GetError() + ")");
  }

 private:
  glm::vec2 toPixels(float windowX, float windowY) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    float sx = float(width()) / float(std::max(ww, 1)),
          sy = float(height()) / float(std::max(wh, 1));
    return {windowX * sx, (float(wh) - windowY) * sy};
  }

  void updateSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    renderer_->setTargetSize(w, h);
    eng::host(engine_).device().setScreenSize(std::max(w, 1), std::max(h, 1));
  }

  void key(eng::InputWriter& input, const std::string& name, bool down) {
    input.setKey(name, down);
    if (down)
      held_.insert(name);
    else
      held_.erase(name);
  }

  void handle(const SDL_Event& e, eng::InputWriter& input) {
    switch (e.type) {
      case SDL_QUIT:
        closed_ = true;
        engine_.quit();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) updateSize();
        // Uncovered parts of the window have lost the frame they showed.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) renderer_->forgetLastFrame();
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          // Keys released while another window had focus never arrive; let go of all of them.
          for (auto names = held_; const auto& n : names) key(input, n, false);
        }
        break;
      case SDL_KEYDOWN: {
        if (e.key.repeat) break;
        SDL_Keycode k = e.key.keysym.sym;
        if (k == SDLK_F11 || (k == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))) {
          setFullscreen(!fullscreen_);
          break;
        }
        if (k == SDLK_F12) screenshotPending_ = true;
        key(input, keyName(k), true);
        break;
      }
      case SDL_KEYUP:
        key(input, keyName(e.key.keysym.sym), false);
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // touches arrive as finger events
        input.setPointer(toPixels(float(e.motion.x), float(e.motion.y)),
                         engine_.input().pointerHeld());
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        input.setPointer(toPixels(float(e.button.x), float(e.button.y)),
                         e.type == SDL_MOUSEBUTTONDOWN);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP:
        finger(e.type, e.tfinger, input);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (const char* name = padKeyName(e.cbutton.button))
          padButton(e.cbutton.which, name, e.type == SDL_CONTROLLERBUTTONDOWN, input);
        break;
      case SDL_CONTROLLERDEVICEADDED:
        openPad(e.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        closePad(e.cdevice.which, input);
        break;
      default:
        break;
    }
  }

  // Every finger is a pointer of its own, by an id that no later finger reuses.
  void finger(Uint32 type, const SDL_TouchFingerEvent& f, eng::InputWriter& input) {
    auto it = fingers_.find(f.fingerId);
    if (it == fingers_.end()) {
      if (type != SDL_FINGERDOWN) return;  // a finger that touched down before the window opened
      it = fingers_.emplace(f.fingerId, nextFinger_++).first;
    }
    const glm::vec2 p{f.x * float(width()), (1.f - f.y) * float(height())};
    const bool held = type != SDL_FINGERUP;
    input.setTouch(it->second, p, held);
    if (!held) fingers_.erase(it);
  }

  // Any number of pads may be plugged in; SDL's game-controller database says which joysticks
  // are pads and how their buttons map.
  void openPad(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    if (pads_.count(id)) {  // the added event of a pad opened already
      SDL_GameControllerClose(pad);
      return;
    }
    const char* name = SDL_GameControllerName(pad);
    Pad& added = pads_[id] = Pad{pad, name ? name : "unnamed", {}};
    eng::Log::info("RENDER: gamepad \"" + added.name + "\" connected" +
                   (SDL_GameControllerHasRumble(pad) ? ", with rumble" : ""));
  }

  void closePad(SDL_JoystickID id, eng::InputWriter& input) {
    auto it = pads_.find(id);
    if (it == pads_.end()) return;
    const Pad gone = it->second;
    SDL_GameControllerClose(gone.controller);
    pads_.erase(it);
    for (const std::string& button : gone.held) padButton(id, button, false, input);
    eng::Log::info("RENDER: gamepad \"" + gone.name + "\" disconnected");
  }

  // A button's key is down while any pad holds it.
  void padButton(SDL_JoystickID id, const std::string& name, bool down, eng::InputWriter& input) {
    auto pad = pads_.find(id);
    if (pad != pads_.end()) {
      if (down)
        pad->second.held.insert(name);
      else
        pad->second.held.erase(name);
    }
    const bool anyHeld = std::any_of(pads_.begin(), pads_.end(),
                                     [&](const auto& p) { return p.second.held.count(name) > 0; });
    key(input, name, down || anyHeld);
  }

  // The keys' share of the driving axes is the engine's (their bindings); the window adds the
  // pads' sticks and triggers.
  void updateAxes(eng::InputWriter& input) {
    float steer = 0.f, throttle = 0.f;
    for (const auto& [id, pad] : pads_) {
      const float lx = stick(SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_LEFTX));
      const float ly = -stick(SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_LEFTY));
      const float rt =
          float(SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)) /
          32767.f;
      const float lt =
          float(SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT)) /
          32767.f;
      steer += lx;
      throttle += ly + rt - lt;
      if (lx != 0.f || ly != 0.f || rt > kTriggerNoise || lt > kTriggerNoise) input.noteGamepad();
    }
    input.setAxis("Horizontal", steer);
    input.setAxis("Vertical", throttle);
    // The left stick tilts the "phone" as well, for the tilt scheme.
    const float tilt = std::clamp(steer, -1.f, 1.f);
    input.setAcceleration({tilt, 0.f, -std::sqrt(1.f - tilt * tilt)});
  }

  void rumble(const eng::RumbleRequest& r) {
    if (r.seconds <= 0.f) return;
    const auto strength = static_cast<Uint16>(std::clamp(r.strength, 0.f, 1.f) * 65535.f);
    const auto ms = static_cast<Uint32>(std::min(r.seconds, 10.f) * 1000.f);
    for (const auto& [id, pad] : pads_)
      if (SDL_GameControllerHasRumble(pad.controller))
        SDL_GameControllerRumble(pad.controller, strength, strength, ms);
  }

  struct Pad {
    SDL_GameController* controller;
    std::string name;
    std::set<std::string> held;  ///< its buttons' key names that are down
  };

  eng::Engine& engine_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::map<SDL_JoystickID, Pad> pads_;
  std::unique_ptr<GlRenderer> renderer_;
  std::map<SDL_FingerID, eng::PointerId> fingers_;
  eng::PointerId nextFinger_ = 1;
  std::set<std::string> held_;
  std::future<bool> pendingWrite_;
  bool gles_ = false;
  bool fullscreen_ = false;
  bool closed_ = false;
  bool screenshotPending_ = false;
  bool padSubsystem_ = false;
};

}  // namespace

int softwareRasterThreads() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                  ? CPU_COUNT(&allowed)
                  : int(std::thread::hardware_concurrency());
  // On one core the main thread rasterises its own frame: a worker beside it only adds hand-offs.
  return cores <= 1 ? 0 : std::min(cores, kSoftwareRasterThreads);
}

namespace {

bool envSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

bool displayNamed() {
  return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY") || envSet("SDL_VIDEODRIVER");
}

std::future<void>& driverPreload() {
  static std::future<void> loading;
  return loading;
}

}  // namespace

void preloadGlDriver() {
  if (!displayNamed() || driverPreload().valid()) return;
  // The environment is read here, on the caller's thread: makeWindow changes it later.
  const char* path = std::getenv("LIBGL_DRIVERS_PATH");
  std::string dir = path && *path ? std::string(path).substr(0, std::string(path).find(':')) : "";
  driverPreload() = std::async(std::launch::async, [dir]() mutable {
    // The GLX vendor library, then the DRI driver it loads: Mesa's drivers are one file under
    // several names, so this one stands for the GPU drivers too. The handles stay open: the
    // driver is the window's for the whole run.
    void* glx = dlopen("libGLX_mesa.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!glx) return;
    if (dir.empty()) {
      char origin[4096] = {};
      if (dlinfo(glx, RTLD_DI_ORIGIN, origin) != 0) return;
      dir = std::string(origin) + "/dri";
    }
    dlopen((dir + "/swrast_dri.so").c_str(), RTLD_LAZY | RTLD_LOCAL);
  });
}

std::unique_ptr<Window> makeWindow(eng::Engine& engine, const WindowOptions& options) {
  // The driver's own start-up may read the environment, which is changed below.
  if (driverPreload().valid()) driverPreload().wait();
  // With neither display named, SDL's probing only adds the display libraries' own complaints.
  if (!displayNamed()) {
    eng::Log::info(
        "RENDER: no display available (neither DISPLAY nor WAYLAND_DISPLAY is set); running "
        "headless");
    return nullptr;
  }
  // Mesa's software rasteriser starts a thread per core of the machine, even in a process pinned
  // to fewer. Past a few, each one adds more synchronisation than drawing for a frame of this
  // size, and on a shared machine the extra threads only queue for cores; four keep a frame's
  // latency low at a bounded CPU cost. It is
  // read when the driver starts, so it is set before any GL is touched; GPU drivers ignore it.
  if (!envSet("LP_NUM_THREADS"))
    setenv("LP_NUM_THREADS", std::to_string(softwareRasterThreads()).c_str(), 0);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    eng::Log::info(std::string("RENDER: no display available (") + SDL_GetError() +
                   "); running headless");
    return nullptr;
  }
  // Without X11 or Wayland, SDL falls back to its offscreen driver, which would give an invisible
  // window; that counts as no display unless someone asked for it with SDL_VIDEODRIVER.
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") &&
      !(requested && driver == requested)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // A named X display that SDL passed over gets one direct try, which also tells why it fails.
    const char* display = std::getenv("DISPLAY");
    std::string why = "no X11 or Wayland display found";
    bool x11 = false;
    if (display && *display) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
      x11 = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
      if (!x11) why = std::string("X11 display \"") + display + "\": " + SDL_GetError();
      SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
    if (!x11) {
      eng::Log::info("RENDER: no display available (" + why + "); running headless");
      return nullptr;
    }
  }
  auto w = std::make_unique<SdlWindow>(engine);
  if (!w->open(options)) return nullptr;
  return w;
}

}  // namespace render
