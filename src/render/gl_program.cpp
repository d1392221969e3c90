/*
 * Compiles and links a vertex and a fragment body into one GL program and caches its uniform
 * locations. build puts the preamble in front of each body, and only a successful link replaces
 * the program held before, so a failed rebuild leaves the old one usable.
 */
#include "render/gl_program.h"

#include <vector>

#include "platform/log.h"

namespace render {
namespace {

// Returns 0 after logging the failure, and the shader object is already deleted then.
GLuint compile(GLenum stage, const std::string& src, std::string_view name) {
  GLuint s = glCreateShader(stage);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // A driver may report a length of 0; one zeroed char still gives a terminated string.
    std::vector<char> log(std::max(len, 1));
    glGetShaderInfoLog(s, len, nullptr, log.data());
    eng::Log::error("RENDER: shader \"" + std::string(name) + "\" (" +
                    (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                    ") does not compile: " + log.data());
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

std::string shaderPreamble(bool gles, bool fragment) {
  std::string s = gles ? "#version 300 es\n" : "#version 330 core\n";
  // Precision statements are legal (and ignored) in desktop GLSL 3.30, so one body serves both.
  s += "precision highp float;\nprecision highp int;\n";
  if (fragment) s += "precision highp sampler2D;\nprecision highp sampler2DShadow;\n";
  return s;
}

GlProgram::~GlProgram() {
  if (id_) glDeleteProgram(id_);
}

bool GlProgram::build(std::string_view name, std::string_view vertexBody,
                      std::string_view fragmentBody, bool gles) {
  GLuint vs =
      compile(GL_VERTEX_SHADER, shaderPreamble(gles, false) + std::string(vertexBody), name);
  GLuint fs =
      compile(GL_FRAGMENT_SHADER, shaderPreamble(gles, true) + std::string(fragmentBody), name);
  // Both stages are compiled before this test, so errors in both reach the log in one go.
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Attached shaders are only marked for deletion and go away with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(std::max(len, 1));
    glGetProgramInfoLog(p, len, nullptr, log.data());
    eng::Log::error("RENDER: shader \"" + std::string(name) + "\" does not link: " + log.data());
    glDeleteProgram(p);
    return false;
  }
  if (id_) glDeleteProgram(id_);
  id_ = p;
  // Cached locations belong to the replaced program and may differ in the new one.
  uniforms_.clear();
  return true;
}

// A missing name is cached as -1 too, so GL is asked once per name.
GLint GlProgram::uniform(const char* name) {
  auto it = uniforms_.find(name);
  if (it != uniforms_.end()) return it->second;
  GLint loc = glGetUniformLocation(id_, name);
  uniforms_.emplace(name, loc);
  return loc;
}

}  // namespace render
