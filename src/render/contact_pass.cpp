#include "render/contact_pass.h"

#include <cstddef>
#include <glm/vec3.hpp>

#include "render/gl_attribute.h"
#include "render/shaders.h"

namespace render {

ContactPass::~ContactPass() {
  if (vao_) glDeleteVertexArrays(1, &vao_);
  GLuint buffers[] = {corners_, indices_, instances_};
  glDeleteBuffers(3, buffers);
}

bool ContactPass::init(bool gles) {
  if (!program_.build("contact", shaders::kContactVertex, shaders::kContactFragment, gles))
    return false;
  // The footprint's corners (z 0) and, round them, where the soft edge ends (z 1).
  const glm::vec3 corners[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0},
                               {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
  const std::uint32_t indices[] = {0, 1, 2, 0, 2, 3,  // the footprint
                                   4, 5, 1, 4, 1, 0, 5, 6, 2, 5, 2, 1,
                                   6, 7, 3, 6, 3, 2, 7, 4, 0, 7, 0, 3};
  indexCount_ = GLsizei(std::size(indices));
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &corners_);
  glGenBuffers(1, &indices_);
  glGenBuffers(1, &instances_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, corners_);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, instances_);
  floatAttribute(1, 4, sizeof(ContactPatch), offsetof(ContactPatch, center), true);
  floatAttribute(2, 4, sizeof(ContactPatch), offsetof(ContactPatch, axisU), true);
  floatAttribute(3, 2, sizeof(ContactPatch), offsetof(ContactPatch, strength), true);
  glBindVertexArray(0);
  return true;
}

long ContactPass::draw(const FrameData& f) {
  if (f.contacts.empty()) return 0;
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, instances_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(f.contacts.size() * sizeof(ContactPatch)),
               f.contacts.data(), GL_STREAM_DRAW);
  program_.use();
  glUniformMatrix4fv(program_.uniform("uViewProjection"), 1, GL_FALSE, &f.viewProjection[0][0]);
  glUniform3fv(program_.uniform("uCameraPosition"), 1, &f.cameraPosition[0]);
  if (f.fog)
    glUniform2f(program_.uniform("uFogRange"), f.fogStart, f.fogEnd);
  else
    glUniform2f(program_.uniform("uFogRange"), 1e9f, 2e9f);
  // On the floor, pulled towards the camera so as not to fight it; nothing is written but colour.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.f, -4.f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The first patch over a pixel shades it and the rest pass it by: patches do not pile up into
  // blotches where the many parts of a car overlap, and the pixel costs one shading.
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_EQUAL, 0, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  glDrawElementsInstanced(GL_TRIANGLES, indexCount_, GL_UNSIGNED_INT, nullptr,
                          GLsizei(f.contacts.size()));
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  return long(indexCount_ / 3) * long(f.contacts.size());
}

}  // namespace render
