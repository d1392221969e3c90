/// The window backend (SDL2, in src/render/): a GL 3.3 core (or ES 3.0) context, the renderer that
/// draws into it, and keyboard, mouse, touch and gamepad events written into the engine's input.
/// One window per process; detach it as render output and destroy it before its Engine.
// Not supported: more than one gamepad (the first one connected is used), multi-touch gestures.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/host/engine_host.h"

namespace render {

class GlRenderer;

struct WindowOptions {
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;
  bool hidden = false;  ///< tests and benchmarks render offscreen without showing the window
  bool gles = false;    ///< ask for OpenGL ES 3.0 first (what phones offer); desktop GL otherwise
  int msaa = -1;        ///< multisampling: -1 is 4x on a GPU and off on software GL
  float renderScale = 1.f;  ///< the 3D view's size over the window's; see GlRenderer
  std::string title = "Curbline";
};

class Window : public eng::RenderOutput {
 public:
  /// Writes the events since the last call into the engine's input. Handles the window's own
  /// keys: F11 or Alt+Enter toggle fullscreen, F12 saves a screenshot after the next render.
  /// Returns false once the user closed the window; engine.quit() has then been called.
  virtual bool pollEvents() = 0;
  /// Shows the rendered frame (and writes a pending F12 screenshot first). A frame that drew
  /// nothing because nothing changed is not swapped: the window keeps what it shows, and this
  /// returns false.
  virtual bool swap() = 0;

  virtual GlRenderer& renderer() = 0;
  /// Renders the engine's scene and UI at the drawable size; same as renderer().render(engine).
  /// Attached with EngineHost::setRenderOutput, every frame ends with it.
  void render(eng::Engine& engine) override = 0;
  /// The last rendered frame as PNG; see GlRenderer::saveScreenshot.
  virtual bool saveScreenshot(const std::filesystem::path& path) = 0;

  virtual int width() const = 0;  ///< drawable pixels
  virtual int height() const = 0;
  virtual void setFullscreen(bool on) = 0;
  virtual bool fullscreen() const = 0;
  virtual void setVsync(bool on) = 0;
  /// True while swaps wait for the display, which then paces the loop.
  virtual bool vsync() const = 0;
  virtual bool gles() const = 0;
};

/// Opens the window, keeping engine.device()'s screen size current. Null when there is no
/// display (one log line says so, and the caller runs headless) or no usable GL context.
/// Unless LP_NUM_THREADS is set, Mesa's software rasteriser gets softwareRasterThreads().
inline constexpr int kSoftwareRasterThreads = 4;
/// Rasteriser threads for a software GL driver: one per core the calling thread may run on (its
/// CPU affinity, which a pinned process inherits, not the machine's core count), at most
/// kSoftwareRasterThreads; 0, rasterising on the calling thread, when that is a single core.
int softwareRasterThreads();
std::unique_ptr<Window> makeWindow(eng::Engine& engine, const WindowOptions& options = {});
/// Starts loading Mesa's GL driver on a worker thread, where a display is named, so that the
/// window's context finds it linked already (with its LLVM, about a tenth of a second of start-up
/// on one core). Call it early, before the work that comes ahead of makeWindow, which waits for
/// it to finish; without Mesa nothing is loaded.
void preloadGlDriver();

}  // namespace render
