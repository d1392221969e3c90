/// Draws the frame's Sky (render/sky.h) behind the opaque objects: one draw call of the sky mesh,
/// rebuilt when the sky or its sun changes, with the cloud texture made on a worker from the
/// start. Lives within the GL context that built it.
#pragma once

#include <epoxy/gl.h>

#include <future>
#include <optional>

#include "render/frame_data.h"
#include "render/gl_program.h"
#include "render/textures.h"

namespace render {

class SkyPass {
 public:
  SkyPass() = default;
  ~SkyPass();  ///< waits for the cloud worker
  SkyPass(const SkyPass&) = delete;
  SkyPass& operator=(const SkyPass&) = delete;

  /// Starts the cloud texture; false when the program does not build.
  bool init(bool gles, bool software);
  /// Draws into the bound framebuffer, where the depth buffer is still clear, after the opaque
  /// objects. Returns the triangles drawn (0 when the frame has no sky).
  long draw(const FrameData& f);

  static constexpr int kCloudSize = 512;

 private:
  GlProgram program_;
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, clouds_ = 0;
  GLsizei indexCount_ = 0;
  bool software_ = false;
  std::optional<SkyParams> built_;  ///< what the buffers hold
  std::future<Image> cloudJob_;
};

}  // namespace render
