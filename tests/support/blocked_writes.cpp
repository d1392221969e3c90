/*
 * Forks a child that blocks writes in one of three ways, runs the caller's body and pipes the
 * returned text back, while the parent reads to the end and then reaps the child. Limits, user ids
 * and mounts change only after the fork, so they end with the child. Setup failures travel as
 * reserved exit codes, two of which become a skip reason.
 */
#include "support/blocked_writes.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace test {
namespace {

// A body that exits by itself must avoid 77 and 80, which runBlocked reads as a skip; 78 and 79
// come back in exitCode with `ran` set.
constexpr int kCannotDropRoot = 77;
constexpr int kCannotBlock = 78;
constexpr int kCannotReport = 79;
constexpr int kCannotMount = 80;

bool writeProcFile(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// A mount namespace of this process's own, entered as root or, for anyone else, inside a user
// namespace that maps the caller to itself.
bool ownMountNamespace() {
  if (unshare(CLONE_NEWNS) == 0) return true;
  // Read before the user namespace exists: inside it, ids without a map read as the overflow id.
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  // The kernel refuses an unprivileged gid_map until setgroups is denied, so that write comes
  // first. For uid 1000 the map is "1000 1000 1": id inside, id outside, a range of one.
  return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
         writeProcFile("/proc/self/setgroups", "deny") &&
         writeProcFile("/proc/self/uid_map",
                       std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
         writeProcFile("/proc/self/gid_map",
                       std::to_string(gid) + " " + std::to_string(gid) + " 1");
}

// "nobody", or the traditional id of that user where the account database lacks it.
void unprivilegedUser(uid_t& uid, gid_t& gid) {
  const passwd* pw = getpwnam("nobody");
  uid = pw ? pw->pw_uid : 65534;
  gid = pw ? pw->pw_gid : 65534;
}

[[noreturn]] void child(Blocked how, const fs::path& folder,
                        const std::function<std::string(const std::function<void()>&)>& body,
                        int reportFd) {
  std::function<void()> unblock;
  if (how == Blocked::ReadOnlyFolder) {
    uid_t uid;
    gid_t gid;
    unprivilegedUser(uid, gid);
    // The uid goes last, because giving up root also gives up the right to change groups. Setting
    // the real, effective and saved ids leaves no way back.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 ||
                           setresuid(uid, uid, uid) != 0))
      _exit(kCannotDropRoot);
    if (chmod(folder.c_str(), 0555) != 0) _exit(kCannotBlock);
    unblock = [folder] { chmod(folder.c_str(), 0755); };
  } else if (how == Blocked::ReadOnlyFileSystem) {
    const char* dir = folder.c_str();
    // Private propagation first, or the bind mount could show up in the parent's namespace.
    // Read-only needs the separate remount, since a plain bind ignores that flag.
    if (!ownMountNamespace() || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(dir, dir, nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, dir, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
      _exit(kCannotMount);
    unblock = [folder] { mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND, nullptr); };
  } else {
    signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit none = before;
    // Only the soft limit drops; the hard one stays, so `unblock` can raise it again without
    // privileges.
    none.rlim_cur = 0;
    if (setrlimit(RLIMIT_FSIZE, &none) != 0) _exit(kCannotBlock);
    unblock = [before] { setrlimit(RLIMIT_FSIZE, &before); };
  }
  std::string out = body(unblock);
  unblock();
  for (std::size_t sent = 0; sent < out.size();) {
    ssize_t n = write(reportFd, out.data() + sent, out.size() - sent);
    if (n <= 0) _exit(kCannotReport);
    sent += std::size_t(n);
  }
  // Skips the exit handlers and stdio buffers inherited from the parent, which would otherwise run
  // or flush twice.
  _exit(0);
}

}  // namespace

BlockedRun runBlocked(Blocked how, const fs::path& folder,
                      const std::function<std::string(const std::function<void()>&)>& body) {
  BlockedRun run;
  if (how == Blocked::ReadOnlyFolder && geteuid() == 0) {
    uid_t uid;
    gid_t gid;
    unprivilegedUser(uid, gid);
    chmod(folder.parent_path().c_str(), 0755);
    bool owned = chown(folder.c_str(), uid, gid) == 0;
    for (const auto& e : fs::recursive_directory_iterator(folder))
      owned = owned && lchown(e.path().c_str(), uid, gid) == 0;
    if (!owned) return run.skipReason = "cannot give the folder to an unprivileged user", run;
  }
  int fds[2];
  if (pipe(fds) != 0) return run.skipReason = "no pipe", run;
  pid_t pid = fork();
  if (pid < 0) return run.skipReason = "cannot fork", run;
  if (pid == 0) {
    close(fds[0]);
    child(how, folder, body, fds[1]);
  }
  // While the parent holds a write end, read never reports the end of the pipe. Waiting before
  // reading could deadlock once the output fills the pipe.
  close(fds[1]);
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) run.output.append(buf, std::size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  chmod(folder.c_str(), 0755);
  // Death by a signal maps as in a shell: SIGKILL, 9, gives 137.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (run.exitCode == kCannotDropRoot)
    return run.skipReason =
               "running as root and cannot become an unprivileged user, so no read-only folder",
           run;
  if (run.exitCode == kCannotMount)
    return run.skipReason = "cannot bind-mount the folder read-only (no mount namespace here)", run;
  run.ran = true;
  return run;
}

}  // namespace test
