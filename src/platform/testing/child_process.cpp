#include "platform/testing/child_process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pictavo::testing {

pid_t spawnQuiet(const std::vector<std::string>& arguments,
                 const std::vector<std::pair<std::string, std::string>>& environment, int keepFd,
                 const std::string& logFile) {
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // Child: its own process group, so that nothing reaches the test's terminal and the whole group can be ended.
  ::setpgid(0, 0);
  // Gone with the test even when it is killed: a display server left behind holds its display number, and sway
  // finds no free one for XWayland once 33 are taken.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) ::_exit(127);
  const int devnull = ::open("/dev/null", O_RDWR);
  const int log = logFile.empty() ? devnull : ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  ::dup2(devnull, STDIN_FILENO);
  ::dup2(log < 0 ? devnull : log, STDOUT_FILENO);
  ::dup2(log < 0 ? devnull : log, STDERR_FILENO);
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != keepFd) ::close(fd);
  }
  for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

void stopProcessGroup(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(-pid, SIGTERM);
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
      ::kill(-pid, SIGKILL);  // helpers the leader started and left behind
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

}  // namespace pictavo::testing
