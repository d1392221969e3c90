/*
 * Runs a program with its stdout piped to the parent line by line and its stderr sent to a file,
 * and reaps it exactly once, by wait(), kill() or the destructor.
 */
#include "durability/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace test {

ChildProcess::ChildProcess(const std::vector<std::string>& args,
                           const std::filesystem::path& stderrFile) {
  int fds[2];
  // Close-on-exec drops the originals at execv; the dup2 copies lack the flag and survive.
  if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
  const int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (err < 0) std::abort();
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) std::abort();
  if (pid_ == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // While the parent held this write end, readLine() would never see end of file.
  close(fds[1]);
  close(err);
  out_ = fds[0];
}

ChildProcess::~ChildProcess() {
  if (!reaped_) kill();
  if (out_ >= 0) close(out_);
}

std::optional<std::string> ChildProcess::readLine() {
  for (;;) {
    if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    char chunk[4096];
    const ssize_t n = read(out_, chunk, sizeof chunk);
    // Bytes after the last newline stay in buffer_ and are not returned.
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

bool ChildProcess::kill() {
  if (reaped_) return false;
  ::kill(pid_, SIGKILL);
  wait();
  // False when the child had already ended by itself before the signal.
  return WIFSIGNALED(status_) && WTERMSIG(status_) == SIGKILL;
}

int ChildProcess::wait() {
  if (!reaped_) {
    while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    // Later calls reuse status_, since the pid may by then belong to another process.
    reaped_ = true;
  }
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

}  // namespace test
