/// Runs test code in a child process in which writes to one folder fail, the two ways a player's
/// data folder refuses them: a full disk (a file-size limit of 0 with SIGXFSZ ignored, so every
/// write that grows a file fails) or a read-only folder (mode 0555; a root test process first
/// hands the folder to an unprivileged user and becomes it in the child, since root writes
/// through modes). The child's result comes back as text; the parent process is left as it was.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace test {

enum class Blocked { FullDisk, ReadOnlyFolder };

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
