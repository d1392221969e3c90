/// Screenshots: PNG files written with stb_image_write, and the folder F12 saves into.
#pragma once

#include <filesystem>

#include "render/textures.h"

namespace render {

/// Writes `image` (top row first) as PNG, creating missing parent folders. False, with an error
/// line naming the path, when it cannot be written.
bool writePng(const std::filesystem::path& path, const Image& image);

/// $XDG_PICTURES_DIR, else ~/Pictures, else the current folder, with a file name made of the
/// local date and time ("curbline-20260101-120000.png"; a counter is added if it exists).
std::filesystem::path defaultScreenshotPath();

}  // namespace render
