#include "platform/host/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/log.h"

extern char** environ;

namespace eng {
namespace {

// posix_spawnp reports a program it cannot run only on some platforms (the child may just exit
// with 127), so a missing program is looked for first, the way the spawn would search for it.
bool runnable(const std::string& program) {
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (::access(((dir.empty() ? "." : dir) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::function<void(const std::string&)> makeUrlOpener(std::string program) {
  return [program = std::move(program)](const std::string& url) {
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()),
                            nullptr};
    if (!runnable(program)) {
      Log::error("URL: cannot start \"" + program + "\": no such program");
      return;
    }
    pid_t pid = 0;
    int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (err != 0) {
      Log::error("URL: cannot start \"" + program + "\": " + std::strerror(err));
      return;
    }
    // The opener hands the address to a browser and ends; waiting for it here would stall a frame,
    // and not waiting at all would leave a zombie behind.
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  };
}

}  // namespace eng
