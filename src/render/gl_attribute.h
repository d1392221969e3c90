/// One float vertex attribute of the bound array buffer in the bound vertex array: `n` floats at
/// `offset` in records of `stride` bytes, advancing per vertex or, with `perInstance`, per
/// instance.
#pragma once

#include <epoxy/gl.h>

#include <cstddef>

namespace render {

inline void floatAttribute(GLuint location, int n, std::size_t stride, std::size_t offset,
                           bool perInstance = false) {
  glEnableVertexAttribArray(location);
  glVertexAttribPointer(location, n, GL_FLOAT, GL_FALSE, GLsizei(stride),
                        reinterpret_cast<const void*>(offset));
  if (perInstance) glVertexAttribDivisor(location, 1);
}

}  // namespace render
