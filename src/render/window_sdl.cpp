#include "platform/host/window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <sched.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <future>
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
constexpr float kTiltKeyG = 0.5f;  // Q/E tilt the "phone" by 30 degrees

std::string keyName(SDL_Keycode key) {
  std::string n = SDL_GetKeyName(key);
  for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
  return n;
}

// Menu navigation reads gamepad buttons as keys; the sticks and triggers stay axes for driving.
const char* padKeyName(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return "pad a";
    case SDL_CONTROLLER_BUTTON_B:
      return "pad b";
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
    if (pad_) SDL_GameControllerClose(pad_);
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
      SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);  // the renderer draws the 3D view straight in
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
      case SDL_FINGERUP: {
        // The first finger down is the pointer until it lifts.
        if (e.type == SDL_FINGERDOWN && !finger_) finger_ = e.tfinger.fingerId;
        if (!finger_ || *finger_ != e.tfinger.fingerId) break;
        glm::vec2 p{e.tfinger.x * float(width()), (1.f - e.tfinger.y) * float(height())};
        bool held = e.type != SDL_FINGERUP;
        input.setPointer(p, held);
        if (!held) finger_.reset();
        break;
      }
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (const char* name = padKeyName(e.cbutton.button))
          key(input, name, e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
      case SDL_CONTROLLERDEVICEADDED:
        if (!pad_ && SDL_IsGameController(e.cdevice.which)) {
          pad_ = SDL_GameControllerOpen(e.cdevice.which);
          if (pad_)
            eng::Log::info(std::string("RENDER: gamepad \"") + SDL_GameControllerName(pad_) +
                           "\" connected");
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (pad_ &&
            SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == e.cdevice.which) {
          SDL_GameControllerClose(pad_);
          pad_ = nullptr;
        }
        break;
      default:
        break;
    }
  }

  void updateAxes(eng::InputWriter& input) {
    auto down = [&](const char* n) { return engine_.input().key(n) ? 1.f : 0.f; };
    float steer = std::max(down("right"), down("d")) - std::max(down("left"), down("a"));
    float throttle = std::max(down("up"), down("w")) - std::max(down("down"), down("s"));
    float handbrake = down("space");
    float tilt = (down("e") - down("q")) * kTiltKeyG;
    if (pad_) {
      float lx = stick(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX));
      float ly = -stick(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY));
      float rt = float(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)) / 32767.f;
      float lt = float(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERLEFT)) / 32767.f;
      steer += lx;
      throttle += ly + rt - lt;
      tilt += lx;
      if (SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_A) ||
          SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_B))
        handbrake = 1.f;
      // The other buttons read as keys, so scenes can give them to their controls.
      static const std::pair<SDL_GameControllerButton, const char*> kPadKeys[] = {
          {SDL_CONTROLLER_BUTTON_X, "pad x"},
          {SDL_CONTROLLER_BUTTON_Y, "pad y"},
          {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "pad lb"},
          {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "pad rb"},
          {SDL_CONTROLLER_BUTTON_BACK, "pad back"},
          {SDL_CONTROLLER_BUTTON_START, "pad start"}};
      for (auto [button, name] : kPadKeys)
        if (bool held = SDL_GameControllerGetButton(pad_, button);
            held != engine_.input().key(name))
          key(input, name, held);
    }
    input.setAxis("Horizontal", std::clamp(steer, -1.f, 1.f));
    input.setAxis("Vertical", std::clamp(throttle, -1.f, 1.f));
    input.setAxis("Handbrake", std::clamp(handbrake, 0.f, 1.f));
    tilt = std::clamp(tilt, -1.f, 1.f);
    // A phone lying face up reads (0, 0, -1) g; tilting it sideways moves gravity into x.
    input.setAcceleration({tilt, 0.f, -std::sqrt(1.f - tilt * tilt)});
  }

  eng::Engine& engine_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  SDL_GameController* pad_ = nullptr;
  std::unique_ptr<GlRenderer> renderer_;
  std::optional<SDL_FingerID> finger_;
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
