/*
 * Replaces a file's content with the given bytes and returns the first error, if there is one; the
 * old content is gone as soon as the file opens.
 */
#include "platform/file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace eng {

std::error_code writeWholeFile(const std::filesystem::path& file, std::string_view bytes) {
  auto lastError = [] { return std::error_code(errno, std::system_category()); };
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return lastError();
  std::error_code ec;
  for (std::size_t done = 0; done < bytes.size() && !ec;) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // write() may take only part of the bytes, so the loop continues from done; EINTR just
    // retries.
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR)
      ec = lastError();
  }
  // A full disk may only show when the data leaves the cache, at close.
  if (::close(fd) != 0 && !ec) ec = lastError();
  if (ec) {
    std::error_code ignored;
    // Keeps a half-written file from staying behind; a failed removal does not hide the first
    // error.
    std::filesystem::remove(file, ignored);
  }
  return ec;
}

}  // namespace eng
