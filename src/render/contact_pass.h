/// Draws the frame's contact patches (render/ground_contact.h): one instanced draw of a soft
/// rectangle, blended over the floors after the opaque objects. Lives within the GL context that
/// built it.
#pragma once

#include <epoxy/gl.h>

#include "render/frame_data.h"
#include "render/gl_program.h"

namespace render {

class ContactPass {
 public:
  ContactPass() = default;
  ~ContactPass();
  ContactPass(const ContactPass&) = delete;
  ContactPass& operator=(const ContactPass&) = delete;

  bool init(bool gles);
  /// Draws into the bound framebuffer with the scene's depth; returns the triangles drawn.
  long draw(const FrameData& f);

 private:
  GlProgram program_;
  GLuint vao_ = 0, corners_ = 0, indices_ = 0, instances_ = 0;
  GLsizei indexCount_ = 0;
};

}  // namespace render
