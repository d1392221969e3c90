#include "services/inbox_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace eng::sandbox {
namespace {

// Why `name` in the folder `dirFd`, which should be a real folder or a regular file, could not be
// opened as one: "a symbolic link, not a file". O_DIRECTORY with O_NOFOLLOW reports a link as
// ENOTDIR, so the entry itself is looked at.
std::string notA(int dirFd, const char* name, const char* what, int err) {
  if (err != ELOOP && err != ENOTDIR) return std::string("not usable (") + std::strerror(err) + ")";
  struct stat st {};
  const bool link = ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
  return std::string(link ? "a symbolic link, not a " : "not a ") + what;
}

constexpr const char* kFolder = "folder inside the data folder";

std::string kindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link, not a file";
  if (S_ISDIR(mode)) return "a folder, not a file";
  return "not a regular file";
}

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

InboxFolder::~InboxFolder() {
  if (fd_ >= 0) ::close(fd_);
}

bool InboxFolder::open(const std::filesystem::path& dataDir, std::string& error, bool create) {
  error.clear();
  // O_NOFOLLOW: "inbox" itself must not be a link; the data folder may be one, as a home folder
  // on another disk often is.
  const Fd data{::open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (data.fd < 0) return false;  // no data folder yet, so no inbox either
  if (create && ::mkdirat(data.fd, "inbox", 0755) != 0 && errno != EEXIST)
    return error = std::strerror(errno), false;
  fd_ = ::openat(data.fd, "inbox", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ >= 0) return true;
  if (errno != ENOENT) error = notA(data.fd, "inbox", kFolder, errno);
  return false;
}

std::vector<std::string> InboxFolder::messageNames() const {
  std::vector<std::string> names;
  // A descriptor of its own, so the listing starts at the beginning whatever read before.
  const int listing = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return names;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return names;
  }
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name.size() > 5 && name.substr(name.size() - 5) == ".json") names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

InboxFolder::Read InboxFolder::read(const std::string& name, std::size_t maxBytes) const {
  // Looked at before opening, so that nothing but a regular file is ever opened (a fifo would
  // block, a device might act); the open refuses a link that replaced it meanwhile, and fstat
  // checks what was opened.
  struct stat st {};
  if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return {std::nullopt, std::strerror(errno)};
  if (!S_ISREG(st.st_mode)) return {std::nullopt, kindOf(st.st_mode)};
  const Fd file{::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) return {std::nullopt, notA(fd_, name.c_str(), "file", errno)};
  if (::fstat(file.fd, &st) != 0) return {std::nullopt, std::strerror(errno)};
  if (!S_ISREG(st.st_mode)) return {std::nullopt, kindOf(st.st_mode)};
  const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) return {std::nullopt, tooLarge};
  std::string text(maxBytes + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(file.fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {std::nullopt, std::strerror(errno)};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > maxBytes) return {std::nullopt, tooLarge};  // it grew while being read
  text.resize(got);
  return {std::move(text), {}};
}

bool InboxFolder::add(const std::string& name, std::string_view bytes) const {
  const std::string temp = name + ".tmp";
  bool ok = false;
  {
    const Fd out{
        ::openat(fd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)};
    if (out.fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(out.fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ok = done == bytes.size();
  }
  ok = ok && ::renameat(fd_, temp.c_str(), fd_, name.c_str()) == 0;
  if (!ok) ::unlinkat(fd_, temp.c_str(), 0);
  return ok;
}

bool InboxFolder::moveInto(const std::string& name, const char* folder, std::string& error,
                           bool& folderRefused) const {
  folderRefused = false;
  if (::mkdirat(fd_, folder, 0755) != 0 && errno != EEXIST)
    return error = std::strerror(errno), false;
  const Fd dest{::openat(fd_, folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (dest.fd < 0) {
    folderRefused = errno == ELOOP || errno == ENOTDIR;
    return error = notA(fd_, folder, kFolder, errno), false;
  }
  const std::size_t dot = name.rfind('.');
  std::string target = name;
  struct stat st {};
  for (int n = 1; ::fstatat(dest.fd, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0; ++n)
    target = name.substr(0, dot) + "-" + std::to_string(n) + name.substr(dot);
  if (::renameat(fd_, name.c_str(), dest.fd, target.c_str()) != 0)
    return error = std::strerror(errno), false;
  return true;
}

}  // namespace eng::sandbox
