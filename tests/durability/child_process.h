/// A child process for the durability tests: started with its stdout on a pipe read line by line
/// and its stderr in a file, then killed or waited for. The destructor kills a child still running.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test {

class ChildProcess {
 public:
  /// Starts `args[0]` with `args`; stderr goes to `stderrFile`.
  ChildProcess(const std::vector<std::string>& args, const std::filesystem::path& stderrFile);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  /// The next line of stdout, without its newline; nullopt once the child closed stdout.
  std::optional<std::string> readLine();
  /// SIGKILL, then waits; true when the signal is what ended the child.
  bool kill();
  /// Waits for the child to exit; its exit code, or -1 when a signal ended it.
  int wait();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
  bool reaped_ = false;
  int status_ = 0;
};

}  // namespace test
