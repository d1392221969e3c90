/*
 * Keeps the sky's GL buffers and cloud texture and draws them in one indexed call. init starts a
 * worker on the cloud image and sets up the vertex layout; the first draw with a sky collects that
 * image and uploads it. Later draws refill the buffers only when the sky parameters differ from
 * those last built.
 */
#include "render/sky_pass.h"

#include <cstddef>

#include "render/gl_attribute.h"
#include "render/gl_texture.h"
#include "render/shaders.h"
#include "render/sky.h"

namespace render {

SkyPass::~SkyPass() {
  // Once draw has taken the image the future is no longer valid, and waiting on it would be
  // undefined.
  if (cloudJob_.valid()) cloudJob_.wait();
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ibo_) glDeleteBuffers(1, &ibo_);
  if (clouds_) glDeleteTextures(1, &clouds_);
}

bool SkyPass::init(bool gles, bool software) {
  software_ = software;
  cloudJob_ = std::async(std::launch::async, [] { return generateClouds(kCloudSize); });
  if (!program_.build("sky", shaders::kSkyVertex, shaders::kSkyFragment, gles)) return false;
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // The vertex array records this binding, so draw needs to bind only vao_ to reach the indices.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  floatAttribute(0, 3, sizeof(SkyVertex), offsetof(SkyVertex, position));
  floatAttribute(1, 3, sizeof(SkyVertex), offsetof(SkyVertex, sky));
  floatAttribute(2, 4, sizeof(SkyVertex), offsetof(SkyVertex, cloud));
  floatAttribute(3, 2, sizeof(SkyVertex), offsetof(SkyVertex, uv));
  glBindVertexArray(0);
  return true;
}

long SkyPass::draw(const FrameData& f) {
  if (!f.sky.on) return 0;
  // The future yields its image once, so the texture name doubles as the "already taken" flag.
  // This first call blocks if the worker is still busy.
  if (!clouds_) {
    glGenTextures(1, &clouds_);
    uploadMipmapped(clouds_, cloudJob_.get(), true, software_, 1.f);
  }
  glBindVertexArray(vao_);
  if (!built_ || !(*built_ == f.sky.params)) {
    SkyMesh mesh = buildSkyMesh(f.sky.params);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices.size() * sizeof(SkyVertex)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(std::uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    indexCount_ = GLsizei(mesh.indices.size());
    built_ = f.sky.params;
  }
  program_.use();
  glUniformMatrix4fv(program_.uniform("uViewProjection"), 1, GL_FALSE, &f.viewProjection[0][0]);
  // No cover leaves every density below the threshold; full cover only the thinnest gaps.
  const float cover = f.sky.cover;
  // Cover travels as a uniform, so changing it rebuilds no mesh; at 0.5 the pair is 0.47 and 4.
  glUniform2f(program_.uniform("uCover"), 0.72f - 0.5f * cover, 3.f + 2.f * cover);
  glUniform1i(program_.uniform("uClouds"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, clouds_);
  // Every sky point lies on the far plane, where only pixels that nothing covers still are; the
  // depth test rejects the rest before they are shaded, and nothing needs writing.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDrawElements(GL_TRIANGLES, indexCount_, GL_UNSIGNED_INT, nullptr);
  // Depth clears obey this mask too, so leaving it off would stop the next clear.
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  return indexCount_ / 3;
}

}  // namespace render
