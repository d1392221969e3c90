/// GLSL programs written once for both OpenGL 3.3 core and OpenGL ES 3.0: the sources omit the
/// #version line, which is added for the context in use. A program lives until destroyed and
/// needs the context that built it to be current.
#pragma once

#include <epoxy/gl.h>

#include <string>
#include <string_view>
#include <unordered_map>

namespace render {

class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  /// False, with the compiler's message in the log, when a stage does not compile or link.
  bool build(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody,
             bool gles);
  bool valid() const { return id_ != 0; }
  void use() const { glUseProgram(id_); }
  GLuint id() const { return id_; }
  /// -1 for uniforms the compiler removed; setting those is a harmless no-op in GL.
  GLint uniform(const char* name);

 private:
  GLuint id_ = 0;
  std::unordered_map<std::string, GLint> uniforms_;
};

/// The #version line and precision statements for the context kind.
std::string shaderPreamble(bool gles, bool fragment);

}  // namespace render
