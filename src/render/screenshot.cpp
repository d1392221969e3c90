#include "render/screenshot.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <ctime>
#include <system_error>

#include "platform/file_write.h"
#include "platform/log.h"

namespace render {

bool writePng(const std::filesystem::path& path, const Image& image) {
  if (image.empty()) {
    eng::Log::error("RENDER: screenshot " + path.string() + " not written: the image is empty");
    return false;
  }
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // One filter for every row instead of trying all five: a third faster for rendered frames,
  // and the files come out smaller too.
  stbi_write_force_png_filter = 1;
  stbi_write_png_compression_level = 4;
  // Encoded in memory and written by us: stb's own file writer reports success even when the disk
  // took none of the bytes.
  int size = 0;
  unsigned char* png = stbi_write_png_to_mem(image.rgba.data(), image.width * 4, image.width,
                                             image.height, 4, &size);
  if (!png) {
    eng::Log::error("RENDER: screenshot " + path.string() + " not written: cannot encode it");
    return false;
  }
  ec = eng::writeWholeFile(
      path, std::string_view(reinterpret_cast<const char*>(png), static_cast<std::size_t>(size)));
  STBIW_FREE(png);
  if (ec) {
    eng::Log::error("RENDER: cannot write screenshot " + path.string() + " (" + ec.message() +
                    "); check that the folder is writable and the disk has space");
    return false;
  }
  eng::Log::info("RENDER: screenshot saved to " + path.string());
  return true;
}

std::filesystem::path defaultScreenshotPath() {
  std::filesystem::path dir;
  if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && *xdg)
    dir = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    dir = std::filesystem::path(home) / "Pictures";
  else
    dir = ".";
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::filesystem::path p = dir / (std::string("curbline-") + stamp + ".png");
  for (int i = 2; std::filesystem::exists(p) && i < 1000; ++i)
    p = dir / (std::string("curbline-") + stamp + "-" + std::to_string(i) + ".png");
  return p;
}

}  // namespace render
