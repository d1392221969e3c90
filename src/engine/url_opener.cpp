#include "platform/host/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/log.h"

extern char** environ;

namespace eng {

std::function<void(const std::string&)> makeUrlOpener(std::string program) {
  return [program = std::move(program)](const std::string& url) {
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()),
                            nullptr};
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
