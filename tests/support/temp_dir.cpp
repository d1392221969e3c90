/*
 * Makes the folder with mkdtemp, whose chosen name replaces the X's in place, and removes it in a
 * destructor that lets no error out.
 */
#include "support/temp_dir.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace test {

TempDir::TempDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data()))
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  if (kept_) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace test
