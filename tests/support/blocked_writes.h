/// Runs test code in a child process in which writes to one folder fail as on a full disk or in a
/// read-only folder. The child's result comes back as text; the parent process is left as it was
/// (except that a root parent hands the folder to an unprivileged user, see runBlocked).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace test {

/// FullDisk: a file-size limit of 0 with SIGXFSZ ignored, so every write that grows a file fails.
/// ReadOnlyFolder: mode 0555, in a child that is not root (root writes through modes).
/// ReadOnlyFileSystem: the folder bind-mounted read-only on itself in a mount namespace of the
/// child's own (EROFS, whoever writes), as a read-only volume of a container is.
enum class Blocked { FullDisk, ReadOnlyFolder, ReadOnlyFileSystem };

struct BlockedRun {
  bool ran = false;  ///< false: `skipReason` says why the child could not be set up
  std::string skipReason;
  std::string output;  ///< what `body` returned
  int exitCode = -1;   ///< 0 when `body` returned normally
};

/// `body` runs with writes to `folder` blocked; calling `unblock` lifts the block. A root process
/// gives the folder and its files to the user "nobody" and makes the folder's parent searchable.
BlockedRun runBlocked(Blocked how, const std::filesystem::path& folder,
                      const std::function<std::string(const std::function<void()>& unblock)>& body);

}  // namespace test
