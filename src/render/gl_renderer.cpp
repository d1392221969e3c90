/*
 * Draws a gathered frame with OpenGL: the shadow map first, then the scene, then the interface at
 * the window's own size. Each call to draw sizes the targets, gathers the inputs, compares them
 * with the last frame's and, if they differ, hands them to drawFrame, which uploads the instances
 * and runs the passes. Meshes, textures and shader variants are made on first use and cached by
 * key; meshes and text decals unused for long are dropped again. The passes share the GL state,
 * the instance buffer and the statistics, so their order matters. The GL context must be current
 * for all of it, the destructor included.
 */
#include "render/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <ctime>

#include "platform/engine.h"
#include "platform/host/ui_draw_list.h"
#include "platform/log.h"
#include "render/contact_pass.h"
#include "render/gl_attribute.h"
#include "render/gl_texture.h"
#include "render/screenshot.h"
#include "render/shaders.h"
#include "render/sky_pass.h"
#include "render/ui_pass.h"

namespace render {
namespace {

// Pushes the stored depths away from the sun, so that a lit surface does not shadow itself through
// rounding.
constexpr float kShadowDepthBias = 1.5f;  // polygon offset units and factor for the depth pass
// Serves both as the interval between sweeps and as the age limit, so an unused mesh goes when its
// age is between 601 and 1200 frames.
constexpr long kEvictEvery = 600;         // frames: about ten seconds

}  // namespace

// Process CPU time between the ends of passes. std::clock counts every thread of the process,
// so a software rasteriser's worker threads are charged to the pass they drew.
class GlRenderer::PassClock {
 public:
  // The glFinish drains work queued earlier, which would otherwise be charged to the first lap.
  // When off, the clock never stalls the pipeline.
  explicit PassClock(bool on) : on_(on) {
    if (!on_) return;
    glFinish();
    last_ = std::clock();
  }
  // GL only queues commands, so the pass must be finished before the time is read. With
  // CLOCKS_PER_SEC at 1000000, 5000 ticks give 5 ms. When off, `ms` keeps its value.
  void lap(double& ms) {
    if (!on_) return;
    glFinish();
    std::clock_t now = std::clock();
    ms = 1000.0 * double(now - last_) / CLOCKS_PER_SEC;
    last_ = now;
  }

 private:
  bool on_;
  std::clock_t last_ = 0;
};

// Null when init fails; the half-built renderer is then destroyed, so the destructor has to cope
// with parts that were never made.
std::unique_ptr<GlRenderer> GlRenderer::create(bool gles, int msaaSamples) {
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  if (!r->init(gles, msaaSamples)) return nullptr;
  return r;
}

// False when a program or one of the helper passes cannot be set up. A failed shadow map is not
// fatal: the renderer goes on without shadows.
bool GlRenderer::init(bool gles, int msaaSamples) {
  gles_ = gles;
  // The workers start before the shaders are compiled, so the two run side by side. They only make
  // pixels; the upload waits for texture(), on the thread that owns the context. The loop relies
  // on the kinds from Asphalt to Leaves being consecutive enum values.
  for (int k = int(eng::TextureKind::Asphalt); k <= int(eng::TextureKind::Leaves); ++k) {
    auto kind = eng::TextureKind(k);
    if (kind == eng::TextureKind::Text) continue;  // decals are made per text
    pending_[kind] =
        std::async(std::launch::async, [kind] { return generateTexture(kind, kTextureSize); });
  }
  // The plainest variant is built now, so a context that cannot run the scene shaders fails here.
  if (!sceneProgram(shaders::SceneVariant{})) return false;
  if (!depth_.build("depth", shaders::kDepthVertex, shaders::kDepthFragment, gles)) return false;
  if (!present_.build("present", shaders::kPresentVertex, shaders::kPresentFragment, gles))
    return false;
  // The present triangle reads no vertex attributes, but a core context still refuses to draw
  // without a bound vertex array.
  glGenVertexArrays(1, &emptyVao_);
  ui_ = std::make_unique<UiPass>();
  if (!ui_->init(gles)) return false;

  glGenBuffers(1, &instanceVbo_);

  // One white texel, bound for batches of kind None or Paint, so that a texture is bound for those
  // too.
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTex_);
  glBindTexture(GL_TEXTURE_2D, whiteTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  // Anisotropic filtering is nearly free on GPUs but halves the frame rate of software
  // rasterisers, which is where the game runs in CI and on machines without a GPU.
  const char* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // glGetString can return null; the empty name matches no software rasteriser, so the context is
  // then treated as a GPU.
  std::string name = rendererName ? rendererName : "";
  software_ = name.find("llvmpipe") != std::string::npos ||
              name.find("softpipe") != std::string::npos ||
              name.find("SwiftShader") != std::string::npos;
  sky_ = std::make_unique<SkyPass>();
  if (!sky_->init(gles, software_)) return false;
  contacts_ = std::make_unique<ContactPass>();
  if (!contacts_->init(gles)) return false;
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // Multisampling costs software rasterisers several times the fill work; GPUs barely notice.
  samples_ =
      std::clamp(msaaSamples < 0 ? (software_ ? 0 : 4) : msaaSamples, 0, std::max(maxSamples, 0));
  // A negative request means the default, and GL_MAX_SAMPLES caps the result: with a maximum of 8
  // on a GPU, -1 gives 4 and 16 gives 8. A single sample smooths nothing yet would cost the
  // offscreen target and the resolve, so it counts as none.
  if (samples_ == 1) samples_ = 0;
  if (!software_ && epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
    GLfloat maxAniso = 1.f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAniso);
    anisotropy_ = std::min(4.f, maxAniso);
  }

  // Shadow map: a depth texture read through hardware comparison (sampler2DShadow).
  glGenTextures(1, &shadowTex_);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  // With comparison on, linear filtering blends the results of neighbouring comparisons, not the
  // depths, so even one tap can give a softened edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
  // Nothing is attached for colour. Desktop GL 3.3 calls such a framebuffer incomplete unless its
  // draw and read buffers are set to none.
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  bool shadowOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!shadowOk) {
    eng::Log::error("RENDER: shadow-map framebuffer is incomplete on this GPU; shadows are off");
    glDeleteFramebuffers(1, &shadowFbo_);
    // Zero is the mark that drawFrame and scenePass test before using shadows. The texture itself
    // stays, as scenePass binds it regardless.
    shadowFbo_ = 0;
  }
  return true;
}

// Waits for texture jobs that nobody collected; a future already emptied by get() is no longer
// valid and is passed over. The shader programs are members and are destroyed after this body, so
// the context must stay current until then.
GlRenderer::~GlRenderer() {
  for (auto& [k, job] : pending_)
    if (job.valid()) job.wait();
  for (auto& [k, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (auto& [k, t] : textures_) glDeleteTextures(1, &t.id);
  ui_.reset();
  sky_.reset();
  contacts_.reset();
  glDeleteTextures(1, &whiteTex_);
  glDeleteTextures(1, &shadowTex_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (msFbo_) glDeleteFramebuffers(1, &msFbo_);
  if (msColorRb_) glDeleteRenderbuffers(1, &msColorRb_);
  if (msDepthRb_) glDeleteRenderbuffers(1, &msDepthRb_);
  if (colorTex_) glDeleteTextures(1, &colorTex_);
  glDeleteVertexArrays(1, &emptyVao_);
  if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
  glDeleteBuffers(1, &instanceVbo_);
}

// Only stores the size; ensureTargets acts on it at the next draw. A window of 0 x 0 counts as 1 x
// 1, which keeps later sizes and divisions above zero.
void GlRenderer::setTargetSize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
}

// std::clamp would let a NaN through, so values that are not finite become full scale. A scale of
// 2 also becomes 1: the scene is never drawn larger than the window.
void GlRenderer::setRenderScale(float scale) {
  renderScale_ = std::isfinite(scale) ? std::clamp(scale, kMinRenderScale, 1.f) : 1.f;
}

// Works out the scene's size and, only when it is drawn offscreen at a new size, allocates
// storage. 1280 x 720 at a scale of 0.75 gives 960 x 540. The GL names are made once and kept; a
// resize only replaces the storage behind them.
void GlRenderer::ensureTargets() {
  sceneW_ = std::max(1, int(std::lround(float(width_) * renderScale_)));
  sceneH_ = std::max(1, int(std::lround(float(height_) * renderScale_)));
  // The window's own buffers take the frame unless it is multisampled or drawn smaller: a copy
  // of the whole frame costs a software rasteriser as much as a fifth of the scene.
  const bool offscreen = samples_ > 0 || sceneW_ != width_ || sceneH_ != height_;
  if (!offscreen || (fbo_ && targetW_ == sceneW_ && targetH_ == sceneH_)) return;
  if (!fbo_) {
    glGenFramebuffers(1, &fbo_);
    glGenTextures(1, &colorTex_);
    glGenRenderbuffers(1, &depthRb_);
  }
  glBindTexture(GL_TEXTURE_2D, colorTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sceneW_, sceneH_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Linear, so a 3D view drawn below the window's size is smoothed as it is enlarged.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, sceneW_, sceneH_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTex_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    eng::Log::error("RENDER: offscreen framebuffer " + std::to_string(sceneW_) + "x" +
                    std::to_string(sceneH_) + " is incomplete");
  if (samples_ > 0) {
    // Drawing goes to the multisampled target, which is resolved into colorTex_ each frame.
    if (!msFbo_) {
      glGenFramebuffers(1, &msFbo_);
      glGenRenderbuffers(1, &msColorRb_);
      glGenRenderbuffers(1, &msDepthRb_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, msColorRb_);
    // Size and format match colorTex_, because a multisample resolve needs equal rectangles and,
    // on OpenGL ES, equal formats. The enlargement to the window is therefore a separate step.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, sceneW_, sceneH_);
    glBindRenderbuffer(GL_RENDERBUFFER, msDepthRb_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH24_STENCIL8, sceneW_,
                                     sceneH_);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColorRb_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              msDepthRb_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      eng::Log::error("RENDER: " + std::to_string(samples_) +
                      "x multisampling is not available at this size; drawing without it");
      // Lasts for the renderer's life. drawFrame decides afresh where to draw, so the scene then
      // goes straight to the window at full scale, or to fbo_ when scaled down.
      samples_ = 0;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  targetW_ = sceneW_;
  targetH_ = sceneH_;
}

// try_emplace leaves a null entry before the build, so a variant that fails is remembered and not
// compiled and logged again every frame. The map owns the programs and callers must accept null.
GlProgram* GlRenderer::sceneProgram(const shaders::SceneVariant& v) {
  auto [it, fresh] = scenePrograms_.try_emplace(v);
  if (!fresh) return it->second.get();
  auto program = std::make_unique<GlProgram>();
  std::string defines = v.defines();
  // A variant that does not build (logged by build) stays null: its batches are left out.
  if (program->build("scene", defines + shaders::kSceneVertex, defines + shaders::kSceneFragment,
                     gles_))
    it->second = std::move(program);
  return it->second.get();
}

// Finds or uploads the mesh for a key and stamps it with the current frame, which is what keeps it
// from eviction.
GlRenderer::GpuMesh& GlRenderer::mesh(const MeshKey& key) {
  auto it = meshes_.find(key);
  if (it != meshes_.end()) {
    it->second.lastUsed = frame_;
    return it->second;
  }
  eng::MeshData data = eng::primitiveMesh(key.primitive, key.params);
  GpuMesh m;
  glGenVertexArrays(1, &m.vao);
  glBindVertexArray(m.vao);
  glGenBuffers(1, &m.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(eng::MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  constexpr std::size_t kVertex = sizeof(eng::MeshVertex);
  floatAttribute(shaders::kPosition, 3, kVertex, offsetof(eng::MeshVertex, position));
  floatAttribute(shaders::kNormal, 3, kVertex, offsetof(eng::MeshVertex, normal));
  floatAttribute(shaders::kUv, 2, kVertex, offsetof(eng::MeshVertex, uv));
  glGenBuffers(1, &m.ibo);
  // The vertex array records the element buffer, so a draw needs only the vertex array bound. This
  // binding must be made while m.vao is bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(std::uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  m.indexCount = GLsizei(data.indices.size());
  m.lastUsed = frame_;
  // Only the enabling and the divisor are fixed here. The pointers depend on where a batch starts
  // in the shared buffer, so bindInstances must set them before each draw. The loop needs the
  // locations from kModel to kGround to be consecutive.
  for (GLuint loc = shaders::kModel; loc <= shaders::kGround; ++loc) {
    glEnableVertexAttribArray(loc);
    glVertexAttribDivisor(loc, 1);
  }
  glBindVertexArray(0);
  return meshes_.emplace(key, m).first->second;
}

// Returns the GL texture for a key, made on first use. The full-size source stays in memory, so a
// change of textureLimit in either direction only needs a new upload, not a new image.
GLuint GlRenderer::texture(const TextureKey& key, int textureLimit) {
  if (key.kind == eng::TextureKind::None || key.kind == eng::TextureKind::Paint) return whiteTex_;
  GpuTexture& t = textures_[key];
  t.lastUsed = frame_;
  if (t.id && t.limit == textureLimit) return t.id;
  if (t.source.empty()) {
    // A job's result can be taken once, hence the valid() test; the pixels then live in t.source.
    // If the worker is still busy, get() blocks until it is done. Kinds without a waiting job are
    // generated on the spot.
    auto job = pending_.find(key.kind);
    if (key.kind == eng::TextureKind::Text)
      t.source = generateTextDecal(key.text, 128, key.decalWidth);
    else if (job != pending_.end() && job->second.valid())
      t.source = job->second.get();
    else
      t.source = generateTexture(key.kind, kTextureSize);
    // No font: the decal shows as its material colour alone.
    if (t.source.empty()) t.source = Image{1, 1, {255, 255, 255, 0}};
  }
  // The halving works on a copy, since t.source must keep its full size for a later change of
  // limit.
  Image img = t.source;
  // textureLimit drops the finest mip levels, as a lower quality level would on a phone.
  for (int i = 0; i < textureLimit && (img.width > 1 || img.height > 1); ++i) img = halve(img);
  if (!t.id) glGenTextures(1, &t.id);
  t.limit = textureLimit;
  uploadMipmapped(t.id, std::move(img), key.kind != eng::TextureKind::Text, software_, anisotropy_);
  return t.id;
}

// Points the bound vertex array's instance attributes at one batch's records, so the mesh's vertex
// array must be bound first. GL 3.3 and ES 3.0 have no base-instance draw, so the start goes into
// the byte offset: records are 164 bytes, so instance 10 starts at 1640 and its colour, 100 bytes
// in, at 1740. Without `full` only the model matrix is set.
void GlRenderer::bindInstances(std::size_t firstInstance, bool full) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  const std::size_t base = firstInstance * sizeof(InstanceData);
  auto ptr = [&](GLuint loc, int n, std::size_t offset) {
    glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                          reinterpret_cast<const void*>(base + offset));
  };
  // A matrix attribute takes four consecutive locations, one for each column.
  for (int c = 0; c < 4; ++c)
    ptr(shaders::kModel + c, 4, offsetof(InstanceData, model) + sizeof(glm::vec4) * c);
  if (!full) return;
  for (int c = 0; c < 3; ++c)
    ptr(shaders::kNormalCols + c, 3, offsetof(InstanceData, normalCols) + sizeof(glm::vec3) * c);
  ptr(shaders::kColor, 4, offsetof(InstanceData, color));
  ptr(shaders::kEmissive, 4, offsetof(InstanceData, emissive));
  ptr(shaders::kUvTransform, 4, offsetof(InstanceData, uvTransform));
  ptr(shaders::kGround, 4, offsetof(InstanceData, ground));
}

// Fills the shadow map. The caller has checked that shadowFbo_ exists and has uploaded the
// instances and set shadowBase_. The framebuffer and viewport stay changed, and drawFrame sets
// both again before the scene.
void GlRenderer::shadowPass(const FrameData& f) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, kShadowMapSize, kShadowMapSize);
  // The depth mask governs glClear too; with writes off, the old shadows would stay.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(kShadowDepthBias, kShadowDepthBias);
  // Only faces towards the sun matter for closed casters; culling the rest halves the raster work.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  depth_.use();
  glUniformMatrix4fv(depth_.uniform("uLightViewProjection"), 1, GL_FALSE,
                     &f.lightViewProjection[0][0]);
  for (const Batch& b : f.shadowBatches) {
    GpuMesh& m = mesh(b.mesh);
    glBindVertexArray(m.vao);
    // A shadow batch counts from the start of shadowInstances, which lie behind the visible ones
    // in the buffer. With 300 visible instances, a batch whose first is 20 starts at 320.
    bindInstances(shadowBase_ + b.first, false);
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(b.count));
    ++stats_.shadowDrawCalls;
    stats_.triangles += long(m.indexCount / 3) * long(b.count);
  }
  // Left on, the offset would shift the depths of the scene pass as well.
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_CULL_FACE);
}

// Sets what is the same for all batches of a frame. Uniform values belong to the program and
// survive switching away, so scenePass calls this once per program and frame. One function serves
// every variant, as uniforms a variant lacks are ignored.
void GlRenderer::setSceneUniforms(GlProgram& p, const FrameData& f) {
  p.use();
  glUniformMatrix4fv(p.uniform("uViewProjection"), 1, GL_FALSE, &f.viewProjection[0][0]);
  glUniform3fv(p.uniform("uSunDirection"), 1, &f.sunDirection[0]);
  glUniform3fv(p.uniform("uSunColor"), 1, &f.sunColor[0]);
  glUniform3fv(p.uniform("uAmbient"), 1, &f.ambient[0]);
  glUniformMatrix4fv(p.uniform("uLightViewProjection"), 1, GL_FALSE, &f.lightViewProjection[0][0]);
  // One and a half texels in world units, so it follows the size of the shadow box: texels of 0.04
  // give 0.06.
  glUniform1f(p.uniform("uShadowNormalOffset"), f.shadowTexelWorld * 1.5f);
  glUniform2f(p.uniform("uShadowTexel"), 1.f / kShadowMapSize, 1.f / kShadowMapSize);
  glUniform3fv(p.uniform("uCameraPosition"), 1, &f.cameraPosition[0]);
  // One pixel's angle, from the projection's vertical scale (1 / tan of half the field of view).
  glUniform1f(p.uniform("uPixelAngle"), 2.f / (f.projection[1][1] * float(std::max(sceneH_, 1))));
  glUniform3fv(p.uniform("uFogColor"), 1, &f.fogColor[0]);
  glUniform2f(p.uniform("uFogRange"), f.fogStart, f.fogEnd);
  // Every slot of the variant is written; the ones past the frame's lights stay black.
  glm::vec4 posRange[kMaxPointLights];
  glm::vec3 colors[kMaxPointLights];
  glm::vec4 spots[kMaxPointLights];
  // Unused slots get a cutoff of -2, which lies below every cosine and so means no cone, and a
  // range of 1 rather than 0. Lights beyond kMaxPointLights are ignored.
  for (int i = 0; i < kMaxPointLights; ++i) {
    bool used = i < int(f.pointLights.size());
    posRange[i] = used ? glm::vec4(f.pointLights[i].position, f.pointLights[i].range)
                       : glm::vec4(0.f, 0.f, 0.f, 1.f);
    colors[i] = used ? f.pointLights[i].color : glm::vec3(0.f);
    spots[i] = used ? glm::vec4(f.pointLights[i].direction, f.pointLights[i].cosCutoff)
                    : glm::vec4(0.f, 0.f, 1.f, -2.f);
  }
  glUniform4fv(p.uniform("uPointPositionRange"), kMaxPointLights, &posRange[0][0]);
  glUniform3fv(p.uniform("uPointColor"), kMaxPointLights, &colors[0][0]);
  glUniform4fv(p.uniform("uPointSpot"), kMaxPointLights, &spots[0][0]);
  // These are the texture units that scenePass binds: 0 for the batch's texture, 1 for the shadow
  // map.
  glUniform1i(p.uniform("uTexture"), 0);
  glUniform1i(p.uniform("uShadowMap"), 1);
}

// Draws the batches in their given order and relies on the opaque ones coming first: the first
// transparent batch triggers the contact patches and sky and turns on blending for the rest of the
// pass.
void GlRenderer::scenePass(const FrameData& f, int textureLimit, int shadowTaps) {
  // The frame may ask for shadows although the shadow map could not be made, so both are tested.
  const bool shadows = f.shadows && shadowFbo_;
  // Unit 0 must be the active one afterwards, because the batch textures are bound to whichever
  // unit is active.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glActiveTexture(GL_TEXTURE0);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Mesh triangles wind so that cross(b - a, c - a) points outwards; seen through a left-handed
  // view that is clockwise on screen.
  glFrontFace(GL_CW);
  bool blending = false;
  GlProgram* current = nullptr;
  std::set<GlProgram*> prepared;  // programs whose frame uniforms are set
  // Binds a program only when it changes, and sets its frame uniforms the first time this pass
  // uses it.
  auto use = [&](GlProgram* program) {
    if (program == current) return;
    current = program;
    if (prepared.insert(program).second)
      setSceneUniforms(*program, f);
    else
      program->use();
  };
  bool skyDrawn = false;
  // The contact patches and the sky go after the opaque objects, so that only the pixels these
  // leave are shaded.
  auto drawSky = [&] {
    skyDrawn = true;
    // A braced list is evaluated left to right, so the contact patches are drawn before the sky. A
    // result of 0 triangles counts as no draw call. After a draw another program may be bound, so
    // `current` is forgotten and the next batch binds its own; `prepared` stays, as the uniforms
    // are still set.
    for (long triangles : {contacts_->draw(f), sky_->draw(f)}) {
      if (triangles == 0) continue;
      ++stats_.sceneDrawCalls;
      stats_.triangles += triangles;
      current = nullptr;
    }
    glEnable(GL_CULL_FACE);
  };
  for (const Batch& b : f.batches) {
    if (b.transparent && !skyDrawn) drawSky();
    bool decal = b.texture.kind == eng::TextureKind::Text;
    const int points = int(f.pointLights.size());
    // Soft edges show on the ground; on objects, whose shadows are mostly their own, one tap.
    const bool plane = b.mesh.primitive == eng::Primitive::Plane;
    // With four taps asked for, a plane gets 4 and a box 1; without shadows both get 0, which
    // selects a variant without the lookup.
    const int taps = !shadows ? 0 : plane ? shadowTaps : std::min(shadowTaps, 1);
    shaders::SceneVariant variant = shaders::SceneVariant::forFrame(points, taps, f.fog, decal);
    variant.paint = b.texture.kind == eng::TextureKind::Paint;
    variant.emissive = b.emissive;
    GlProgram* program = sceneProgram(variant);
    if (!program) continue;
    // Transparent surfaces are still hidden by opaque ones through the depth test, but write no
    // depth, so they do not cut holes in each other. Done once, since no opaque batch follows.
    if (b.transparent && !blending) {
      blending = true;
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
    }
    glBindTexture(GL_TEXTURE_2D, texture(b.texture, textureLimit));
    GpuMesh& m = mesh(b.mesh);
    glBindVertexArray(m.vao);
    bindInstances(b.first, true);
    auto drawWith = [&](GlProgram* p) {
      use(p);
      // The text colour differs between batches sharing a program, so it is set for each draw,
      // after use() has bound the program it belongs to.
      if (decal) glUniform4fv(p->uniform("uTextColor"), 1, &b.textColor[0]);
      glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                              GLsizei(b.count));
      ++stats_.sceneDrawCalls;
    };
    // Stays null for anything but opaque planes in a shadowed frame with regions, and also when
    // the plain variant does not build. The batch is then drawn whole with its own program.
    GlProgram* unshadowed = nullptr;
    if (shadows && !b.transparent && plane && !f.planeRegions.empty())
      unshadowed = sceneProgram([&] {
        shaders::SceneVariant v = variant;
        v.shadowTaps = 0;
        return v;
      }());
    if (unshadowed) {
      // The same triangles in every region, so the regions meet without seams.
      glEnable(GL_SCISSOR_TEST);
      for (const TileRect& r : f.planeRegions) {
        // Neighbouring regions compute their shared edge from the same tile number, so rounding
        // leaves neither gap nor overlap. At 1000 pixels and 16 tiles, tile edge 3 falls on 187
        // for the region on either side.
        int x0 = r.x0 * sceneW_ / f.tilesX, x1 = r.x1 * sceneW_ / f.tilesX;
        int y0 = r.y0 * sceneH_ / f.tilesY, y1 = r.y1 * sceneH_ / f.tilesY;
        glScissor(x0, y0, x1 - x0, y1 - y0);
        drawWith(r.shadowed ? program : unshadowed);
      }
      glDisable(GL_SCISSOR_TEST);
    } else {
      drawWith(program);
    }
    // Counted once per batch, however many regions repeated the draw; sceneDrawCalls does count
    // each region.
    stats_.triangles += long(m.indexCount / 3) * long(b.count);
    stats_.instances += int(b.count);
  }
  // Frames without a transparent batch have not reached drawSky in the loop.
  if (!skyDrawn) drawSky();
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
}

// Builds the interface from the engine itself.
void GlRenderer::render(eng::Engine& engine) {
  draw(engine, nullptr, true);
}

// Draws a ready-made interface list, or none when `ui` is null.
void GlRenderer::render(eng::Engine& engine, const eng::UiDrawList* ui) {
  draw(engine, ui, false);
}

void GlRenderer::draw(eng::Engine& engine, const eng::UiDrawList* ui, bool buildUi) {
  // Comes first because it sets sceneW_ and sceneH_ and may reset samples_, all of which go into
  // the inputs compared below.
  ensureTargets();
  PassClock clock(passTiming_);
  FrameInputs in;
  // Gathered for the window's size, not the scaled one. The time for this and for the interface
  // list falls into the first lap, `gather`.
  in.frame = gatherFrame(engine, width_, height_, kShadowMapSize);
  if (buildUi)
    in.ui = eng::buildUiDrawList(engine, width_, height_);
  else if (ui)
    in.ui = *ui;
  in.width = width_, in.height = height_, in.sceneW = sceneW_, in.sceneH = sceneH_;
  in.samples = samples_;
  in.textureLimit = std::clamp(engine.quality().textureLimit, 0, 3);
  in.shadowTaps = engine.quality().softShadows ? 4 : 1;
  // Equal inputs would give the same pixels, so nothing is drawn and stats_ keeps the numbers of
  // the last drawn frame. A NaN in the frame makes it unequal to itself, so such a frame is drawn
  // every time.
  if (skipUnchanged_ && lastFrame_ && *lastFrame_ == in) {
    drewLastFrame_ = false;
    return;
  }
  drawFrame(in, clock);
  // Kept for the next comparison and for readPixels, which may have to draw it again. The move
  // must follow drawFrame, which still reads `in`.
  lastFrame_ = std::move(in);
  drewLastFrame_ = true;
  backBufferCurrent_ = true;
}

// Draws from the recorded inputs without asking the engine, so readPixels can repeat a frame after
// the scene has moved on.
void GlRenderer::drawFrame(const FrameInputs& in, PassClock& clock) {
  stats_ = {};
  const FrameData& f = in.frame;

  // Every instance of the frame goes up in one buffer; batches point into it.
  std::size_t total = f.instances.size() + f.shadowInstances.size();
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  // Grows by half as much again and never shrinks, so a slowly growing scene does not reallocate
  // at every step: 1000 instances reserve 1500, and 100 reserve the minimum of 256.
  if (total > instanceCapacity_) {
    instanceCapacity_ = std::max<std::size_t>(total * 3 / 2, 256);
  }
  // Passing null gives the buffer fresh storage, so the driver need not wait for draws that still
  // read the previous frame's instances.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_ * sizeof(InstanceData)), nullptr,
               GL_STREAM_DRAW);
  if (!f.instances.empty())
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(f.instances.size() * sizeof(InstanceData)),
                    f.instances.data());
  shadowBase_ = f.instances.size();
  if (!f.shadowInstances.empty())
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(shadowBase_ * sizeof(InstanceData)),
                    GLsizeiptr(f.shadowInstances.size() * sizeof(InstanceData)),
                    f.shadowInstances.data());

  clock.lap(stats_.passCpu.gather);
  bool shadows = f.hasCamera && f.shadows && shadowFbo_;
  if (shadows) shadowPass(f);
  clock.lap(stats_.passCpu.shadow);

  // Evaluated here again rather than taken from ensureTargets, which may have given up
  // multisampling since its own test.
  const bool offscreen = fbo_ && (samples_ > 0 || sceneW_ != width_ || sceneH_ != height_);
  glBindFramebuffer(GL_FRAMEBUFFER, !offscreen ? 0 : samples_ > 0 ? msFbo_ : fbo_);
  glViewport(0, 0, sceneW_, sceneH_);
  // With fog, the empty background takes the fog's colour, so distant objects fade into it without
  // an outline. Without a camera the window is plain black.
  glm::vec4 bg = f.hasCamera ? (f.fog ? f.fogColor : f.background) : glm::vec4(0.f, 0.f, 0.f, 1.f);
  glClearColor(bg.r, bg.g, bg.b, 1.f);
  // Clears obey the write masks, so both are opened before the glClear.
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (f.hasCamera) scenePass(f, in.textureLimit, in.shadowTaps);
  glBindVertexArray(0);
  clock.lap(stats_.passCpu.opaque);

  if (offscreen) {
    if (samples_ > 0) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
      glBlitFramebuffer(0, 0, sceneW_, sceneH_, 0, 0, sceneW_, sceneH_, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
    }
    // A textured triangle rather than glBlitFramebuffer: software GL builds a blit shader on the
    // first blit, which would delay the first frame.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width_, height_);
    // The window's depth buffer was not cleared on this path, so a depth test could reject parts
    // of the image.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    present_.use();
    glUniform1i(present_.uniform("uImage"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, colorTex_);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
  }
  clock.lap(stats_.passCpu.resolve);

  // The interface is drawn at the window's own size, sharp whatever the 3D view's scale.
  glViewport(0, 0, width_, height_);
  if (!in.ui.items.empty()) stats_.uiDrawCalls = ui_->draw(in.ui, width_, height_);
  clock.lap(stats_.passCpu.ui);

  stats_.drawCalls = stats_.shadowDrawCalls + stats_.sceneDrawCalls + stats_.uiDrawCalls;
  stats_.culled = f.culled;
  stats_.pointLights = int(f.pointLights.size());
  // 1 stands for planes drawn in one piece.
  stats_.planeRegions = shadows && !f.planeRegions.empty() ? int(f.planeRegions.size()) : 1;
  stats_.shadows = shadows;
  rendered_ = true;
  checkErrors();
  // Skipped frames do not advance the count, so ages are measured in drawn frames. A redraw by
  // readPixels counts as one.
  if (++frame_ % kEvictEvery == 0) evictUnused();
}

void GlRenderer::checkErrors() {
  // Mesa answers glGetError without a round trip, so once a frame is cheap. Each distinct error
  // is logged once: a driver that rejects something keeps rejecting it every frame.
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    if (loggedErrors_.insert(e).second) {
      char code[16];
      std::snprintf(code, sizeof code, "0x%04X", unsigned(e));
      eng::Log::error(std::string("RENDER: OpenGL error ") + code + " in frame " +
                      std::to_string(frame_) +
                      "; drawing goes on, but part of the frame may be missing");
    }
  }
}

// Removes what has not been drawn for more than kEvictEvery frames. A key that turns up again is
// simply rebuilt by mesh() or texture().
void GlRenderer::evictUnused() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (frame_ - it->second.lastUsed > kEvictEvery) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
  // The procedural kinds are few and costly to make again; only decals come and go.
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->first.kind == eng::TextureKind::Text && frame_ - it->second.lastUsed > kEvictEvery) {
      glDeleteTextures(1, &it->second.id);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

// Returns the window's pixels with the top row first, or an empty image before the first frame. If
// the back buffer no longer holds the last frame, that frame is drawn again first, untimed.
Image GlRenderer::readPixels() {
  if (!rendered_) return {};
  if (!backBufferCurrent_ && lastFrame_) {
    PassClock untimed(false);
    drawFrame(*lastFrame_, untimed);
    backBufferCurrent_ = true;
  }
  Image img{width_, height_, std::vector<std::uint8_t>(std::size_t(width_) * height_ * 4)};
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<std::uint8_t> raw(img.rgba.size());
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  std::size_t row = std::size_t(width_) * 4;
  // GL delivers the bottom row first, so the rows are turned over: at a height of 720, image row 0
  // comes from raw row 719.
  for (int y = 0; y < height_; ++y)
    std::copy_n(&raw[std::size_t(height_ - 1 - y) * row], row, &img.rgba[std::size_t(y) * row]);
  return img;
}

// False when nothing has been drawn yet; otherwise the result of writing the PNG.
bool GlRenderer::saveScreenshot(const std::filesystem::path& path) {
  Image img = readPixels();
  if (img.empty()) {
    eng::Log::error("RENDER: no frame has been rendered yet; screenshot " + path.string() +
                    " not written");
    return false;
  }
  return writePng(path, img);
}

}  // namespace render
