#include "platform/file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace eng {
namespace {

std::error_code lastError() {
  return std::error_code(errno, std::system_category());
}

std::error_code write(const std::filesystem::path& file, std::string_view bytes, bool sync) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return lastError();
  std::error_code ec;
  for (std::size_t done = 0; done < bytes.size() && !ec;) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR)
      ec = lastError();
  }
  if (sync && !ec && ::fsync(fd) != 0) ec = lastError();
  // A full disk may only show when the data leaves the cache, at close.
  if (::close(fd) != 0 && !ec) ec = lastError();
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  }
  return ec;
}

}  // namespace

std::error_code writeWholeFile(const std::filesystem::path& file, std::string_view bytes) {
  return write(file, bytes, false);
}

std::error_code replaceFileDurably(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::path temp = file;
  temp += ".tmp";
  // Synced before the rename: otherwise a power loss may leave the new name on empty data.
  if (std::error_code ec = write(temp, bytes, true)) return ec;
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    const std::error_code ec = lastError();
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return ec;
  }
  // The rename is an entry of the folder, on disk only once the folder is synced.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return lastError();
  std::error_code ec;
  if (::fsync(dir) != 0) ec = lastError();
  ::close(dir);
  return ec;
}

}  // namespace eng
