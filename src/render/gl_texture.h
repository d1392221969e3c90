/// Texture upload shared by the passes. Needs a current GL context.
#pragma once

#include <epoxy/gl.h>

#include "render/textures.h"

namespace render {

/// Fills texture `id` with `image` and every mip level below it, made on the CPU: glGenerateMipmap
/// costs a shader compile on software GL, which would land in the first frame. Images are stored
/// top row first and uv (0,0) is the bottom-left corner of a face, so rows are flipped. `software`
/// samples the nearest mip level (a software rasteriser would read twice as much to blend two).
void uploadMipmapped(GLuint id, Image image, bool repeat, bool software, float anisotropy);

}  // namespace render
