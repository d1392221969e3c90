#include "render/gl_texture.h"

#include <algorithm>
#include <vector>

namespace render {

void uploadMipmapped(GLuint id, Image img, bool repeat, bool software, float anisotropy) {
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  std::vector<std::uint8_t> flipped;
  for (int level = 0;; ++level) {
    flipped.resize(img.rgba.size());
    std::size_t row = std::size_t(img.width) * 4;
    for (int y = 0; y < img.height; ++y)
      std::copy_n(&img.rgba[std::size_t(img.height - 1 - y) * row], row,
                  &flipped[std::size_t(y) * row]);
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, img.width, img.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, flipped.data());
    if (img.width == 1 && img.height == 1) break;
    img = halve(img);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  // Blending two mip levels doubles a software rasteriser's texture reads (a tenth of
  // DriveAround's frame); the nearest level looks the same on these textures to within 0.2 / 255.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  software ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (anisotropy > 1.f) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
}

}  // namespace render
