/// The OpenGL renderer: the camera's view (sun and shadow map, point lights, fog, instanced
/// primitive batches), then the UI, into the window's back buffer (through an offscreen target
/// when multisampled or drawn below the window's size). Needs a current GL 3.3 core or ES 3.0
/// context for its whole life; destroy it first. Main thread only.
// Not supported: more than one shadow cascade, shadows from point lights, more than 8 point
// lights per frame (the nearest win), per-object sorting inside a transparent batch.
#pragma once

#include <epoxy/gl.h>

#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "platform/host/ui_draw_list.h"
#include "render/frame_data.h"
#include "render/gl_program.h"
#include "render/shaders.h"
#include "render/textures.h"

namespace eng {
class Engine;
}  // namespace eng

namespace render {

class ContactPass;
class SkyPass;
class UiPass;

struct RenderStats {
  int drawCalls = 0;  ///< every draw call of the frame: shadow, scene and UI
  int shadowDrawCalls = 0;
  int sceneDrawCalls = 0;
  int uiDrawCalls = 0;
  int instances = 0;   ///< mesh instances drawn in the scene pass
  long triangles = 0;  ///< scene and shadow passes; software GL pays for each one
  int culled = 0;
  int pointLights = 0;
  int planeRegions = 0;  ///< screen regions each opaque plane batch was drawn in (1 when whole)
  bool shadows = false;
  /// CPU milliseconds of each step of the frame, the whole process (the software rasteriser's
  /// threads included); zero unless pass timing is on.
  struct PassCpu {
    double gather = 0, shadow = 0, opaque = 0, ui = 0, resolve = 0;
  } passCpu;
};

class GlRenderer {
 public:
  /// Null, with the reason in the log, when the shaders do not build on this context.
  /// msaaSamples -1 picks 4 on a GPU and none on software GL; 0 switches multisampling off.
  static std::unique_ptr<GlRenderer> create(bool gles, int msaaSamples = -1);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  /// Size of the drawable in pixels; the window calls this when it changes.
  void setTargetSize(int width, int height);
  /// Draws the 3D view at this fraction of the window's size (kMinRenderScale to 1) and enlarges
  /// it with linear filtering; the interface stays at full size.
  void setRenderScale(float scale);
  float renderScale() const { return renderScale_; }
  int width() const { return width_; }
  int samples() const { return samples_; }
  int height() const { return height_; }

  /// Draws the engine's scenes and their UI, then presents into framebuffer 0.
  void render(eng::Engine& engine);
  /// Draws a given UI list instead of the engine's (tests, overlays); null draws none.
  void render(eng::Engine& engine, const eng::UiDrawList* ui);

  /// While on, a render that would draw exactly what the last drawn frame drew (same scene
  /// data, interface, size and quality) draws nothing, and drewLastFrame() says so: a still
  /// scene then costs the gathering alone, and the window keeps showing the frame it has.
  void setSkipUnchanged(bool on) { skipUnchanged_ = on; }
  bool skipUnchanged() const { return skipUnchanged_; }
  /// False when the last render found nothing changed and drew nothing.
  bool drewLastFrame() const { return drewLastFrame_; }
  /// The window calls this after showing the back buffer, whose contents are then undefined.
  void presented() { backBufferCurrent_ = false; }
  /// The next render draws whatever it finds (after the window's contents were lost).
  void forgetLastFrame() { lastFrame_.reset(); }

  const RenderStats& stats() const { return stats_; }
  /// With timing on, every pass ends in glFinish and stats().passCpu holds its CPU time. The
  /// finishes stall the pipeline, so this is for measuring only.
  void setPassTiming(bool on) { passTiming_ = on; }
  std::size_t cachedMeshes() const { return meshes_.size(); }
  std::size_t cachedTextures() const { return textures_.size(); }
  /// The rendered frame as RGBA8, top row first, read from the window's back buffer: call it
  /// between render and the swap that shows the frame (a skipped frame is drawn again for it).
  /// Empty before the first frame.
  Image readPixels();
  /// Writes the rendered frame as PNG (as readPixels). False (logged) when it cannot be written.
  bool saveScreenshot(const std::filesystem::path& path);

  static constexpr int kShadowMapSize = 1024;
  static constexpr float kMinRenderScale = 0.25f;
  static constexpr int kTextureSize = 256;

 private:
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    long lastUsed = 0;  ///< frame number
  };
  struct GpuTexture {
    GLuint id = 0;
    int limit = -1;  ///< quality.textureLimit it was uploaded with
    Image source;    ///< full-size image, kept so a quality change needs no regeneration
    long lastUsed = 0;
  };

  /// Everything a frame's pixels depend on.
  struct FrameInputs {
    FrameData frame;
    eng::UiDrawList ui;
    int width = 0, height = 0, sceneW = 0, sceneH = 0, samples = 0;
    int textureLimit = 0, shadowTaps = 0;
    bool operator==(const FrameInputs&) const = default;
  };
  class PassClock;

  GlRenderer() = default;
  bool init(bool gles, int msaaSamples);
  /// One frame; with buildUi the engine's UI list is drawn, else `ui`.
  void draw(eng::Engine& engine, const eng::UiDrawList* ui, bool buildUi);
  void drawFrame(const FrameInputs& in, PassClock& clock);
  void ensureTargets();
  GpuMesh& mesh(const MeshKey& key);
  GLuint texture(const TextureKey& key, int textureLimit);
  /// The scene program for a variant, built on first use; null (logged) if it does not build.
  GlProgram* sceneProgram(const shaders::SceneVariant& variant);
  void setSceneUniforms(GlProgram& program, const FrameData& f);
  void bindInstances(std::size_t firstInstance, bool full);
  void shadowPass(const FrameData& f);
  void scenePass(const FrameData& f, int textureLimit, int shadowTaps);
  /// Drops meshes and decal textures unused for a while, so animated sizes or a sign showing a
  /// changing text do not pile up GPU memory.
  void evictUnused();
  void checkErrors();

  bool gles_ = false;
  int width_ = 1280, height_ = 720;
  float renderScale_ = 1.f;
  int sceneW_ = 1280, sceneH_ = 720;  ///< the 3D view's pixels
  int targetW_ = 0, targetH_ = 0;     ///< size of the offscreen target, when there is one
  GLuint fbo_ = 0, colorTex_ = 0, depthRb_ = 0;
  GLuint emptyVao_ = 0;
  int samples_ = 0;  ///< multisampling of the drawing target; 0 draws into fbo_ directly
  GLuint msFbo_ = 0, msColorRb_ = 0, msDepthRb_ = 0;
  GLuint shadowFbo_ = 0, shadowTex_ = 0;
  GLuint instanceVbo_ = 0;
  std::size_t instanceCapacity_ = 0;
  std::size_t shadowBase_ = 0;  ///< first shadow instance in the instance buffer
  GLuint whiteTex_ = 0;
  float anisotropy_ = 1.f;
  bool software_ = false;  ///< a CPU rasteriser (llvmpipe): costly filtering is left off
  GlProgram depth_, present_;
  std::map<shaders::SceneVariant, std::unique_ptr<GlProgram>> scenePrograms_;
  std::map<MeshKey, GpuMesh> meshes_;
  std::map<TextureKey, GpuTexture> textures_;
  /// Procedural textures being generated on worker threads since start-up, so that the first
  /// frame does not wait for them.
  std::map<eng::TextureKind, std::future<Image>> pending_;
  std::unique_ptr<UiPass> ui_;
  std::unique_ptr<SkyPass> sky_;
  std::unique_ptr<ContactPass> contacts_;
  RenderStats stats_;
  bool rendered_ = false;
  bool passTiming_ = false;
  bool skipUnchanged_ = false;
  bool drewLastFrame_ = false;
  bool backBufferCurrent_ = false;        ///< the back buffer holds lastFrame_'s pixels
  std::optional<FrameInputs> lastFrame_;  ///< what the last drawn frame drew
  long frame_ = 0;
  std::set<GLenum> loggedErrors_;
};

}  // namespace render
