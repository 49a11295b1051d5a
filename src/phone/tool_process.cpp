#include "phone/tool_process.h"

#include "platform/dispatch/dispatch_queue.h"

#include <QFileInfo>
#include <QThreadPool>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pictavo {

namespace {

// What a child is given after its deadline's SIGTERM before SIGKILL.
constexpr std::chrono::milliseconds terminateGrace{2000};

int openPidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

QString systemSentence(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

int exitStatus(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

// Argument strings that outlive the spawn call.
struct ArgumentVector {
  std::vector<QByteArray> bytes;
  std::vector<char*> pointers;
  ArgumentVector(const QString& program, const QStringList& arguments) {
    bytes.push_back(program.toLocal8Bit());
    for (const QString& argument : arguments) bytes.push_back(argument.toLocal8Bit());
    for (QByteArray& b : bytes) pointers.push_back(b.data());
    pointers.push_back(nullptr);
  }
};

// Waits for the child to end, at most until `deadline` (forever without one); true when it has.
bool waitForExit(pid_t pid, int pidfd, int* raw, std::optional<std::chrono::steady_clock::time_point> deadline) {
  for (;;) {
    const pid_t done = ::waitpid(pid, raw, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return true;
    int wait = 50;
    if (deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      wait = pidfd >= 0 ? static_cast<int>(left.count()) : std::min<int>(wait, static_cast<int>(left.count()));
    } else if (pidfd >= 0) {
      wait = -1;
    }
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, wait);
    } else {
      ::poll(nullptr, 0, wait);
    }
  }
}

// Reads what is there now, never more than one byte past `limit`; false at the end of the pipe.
bool readAvailable(int fd, QByteArray& into, std::size_t limit) {
  char buffer[65536];
  for (;;) {
    if (std::size_t(into.size()) > limit) return true;
    const std::size_t room = std::min(sizeof buffer, limit + 1 - std::size_t(into.size()));
    const ssize_t n = ::read(fd, buffer, room);
    if (n > 0) {
      into.append(buffer, n);
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

}  // namespace

std::expected<ToolOutput, ToolError> runTool(const QString& program, const QStringList& arguments,
                                             std::chrono::milliseconds timeout, std::size_t maxBytes) {
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::unexpected(ToolError{ToolError::Kind::launch, systemSentence(errno)});
  if (::pipe2(err, O_CLOEXEC) != 0) {
    const int e = errno;
    ::close(out[0]);
    ::close(out[1]);
    return std::unexpected(ToolError{ToolError::Kind::launch, systemSentence(e)});
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  ArgumentVector argv(program, arguments);
  pid_t pid = 0;
  const int spawned =
      ::posix_spawn(&pid, argv.bytes.front().constData(), &actions, nullptr, argv.pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) {
    ::close(out[0]);
    ::close(err[0]);
    return std::unexpected(ToolError{ToolError::Kind::launch, systemSentence(spawned)});
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const int pidfd = openPidfd(pid);
  ::fcntl(out[0], F_SETFL, ::fcntl(out[0], F_GETFL) | O_NONBLOCK);
  ::fcntl(err[0], F_SETFL, ::fcntl(err[0], F_GETFL) | O_NONBLOCK);

  ToolOutput result;
  bool outOpen = true;
  bool errOpen = true;
  bool exited = false;
  int raw = 0;
  auto overflowed = [&] {
    return std::size_t(result.output.size()) > maxBytes || std::size_t(result.error.size()) > maxBytes;
  };
  while (!exited && !overflowed()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    std::vector<pollfd> fds;
    if (outOpen) fds.push_back({out[0], POLLIN, 0});
    if (errOpen) fds.push_back({err[0], POLLIN, 0});
    if (pidfd >= 0) fds.push_back({pidfd, POLLIN, 0});
    // Without a process descriptor the child's end is looked for every 50 ms.
    const int wait = pidfd >= 0 ? static_cast<int>(left.count()) : std::min<int>(50, static_cast<int>(left.count()));
    if (::poll(fds.data(), fds.size(), wait) < 0 && errno != EINTR) break;
    if (outOpen) outOpen = readAvailable(out[0], result.output, maxBytes);
    if (errOpen) errOpen = readAvailable(err[0], result.error, maxBytes);
    const pid_t done = ::waitpid(pid, &raw, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) exited = true;
  }
  if (exited) {
    // What the child wrote is in the pipes by now; a descendant holding them open is not waited for.
    if (outOpen) readAvailable(out[0], result.output, maxBytes);
    if (errOpen) readAvailable(err[0], result.error, maxBytes);
  }
  ::close(out[0]);
  ::close(err[0]);
  const bool tooMuch = overflowed();
  if (!exited) {
    ::kill(pid, SIGTERM);
    if (!waitForExit(pid, pidfd, &raw, std::chrono::steady_clock::now() + terminateGrace)) {
      ::kill(pid, SIGKILL);
      waitForExit(pid, pidfd, &raw, std::nullopt);
    }
    if (pidfd >= 0) ::close(pidfd);
    return std::unexpected(ToolError{tooMuch ? ToolError::Kind::tooMuchOutput : ToolError::Kind::timedOut, {}});
  }
  if (pidfd >= 0) ::close(pidfd);
  if (tooMuch) return std::unexpected(ToolError{ToolError::Kind::tooMuchOutput, {}});
  result.status = exitStatus(raw);
  return result;
}

struct ToolTask::State {
  pid_t pid = 0;
  int pidfd = -1;
  std::atomic<bool> running{true};
  ~State() {
    if (pidfd >= 0) ::close(pidfd);
  }
  void signal(int number) const {
    if (!running) return;
    // The process descriptor can't name a reused process id.
    if (pidfd >= 0) {
      ::syscall(SYS_pidfd_send_signal, pidfd, number, nullptr, 0);
    } else {
      ::kill(pid, number);
    }
  }
};

std::expected<std::shared_ptr<ToolTask>, QString> ToolTask::start(const QString& program, const QStringList& arguments,
                                                                  std::function<void(int status)> onExit) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  ArgumentVector argv(program, arguments);
  pid_t pid = 0;
  const int spawned =
      ::posix_spawn(&pid, argv.bytes.front().constData(), &actions, nullptr, argv.pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::unexpected(systemSentence(spawned));
  auto state = std::make_shared<State>();
  state->pid = pid;
  state->pidfd = openPidfd(pid);
  std::thread([state, onExit = std::move(onExit)] {
    int raw = 0;
    waitForExit(state->pid, state->pidfd, &raw, std::nullopt);
    state->running = false;
    const int status = exitStatus(raw);
    MainQueue::async([onExit, status] {
      if (onExit) onExit(status);
    });
  }).detach();
  return std::shared_ptr<ToolTask>(new ToolTask(std::move(state)));
}

ToolTask::~ToolTask() = default;

bool ToolTask::isRunning() const { return state_->running; }

void ToolTask::interrupt() { state_->signal(SIGINT); }

std::optional<QString> firstExecutable(const QStringList& candidates) {
  for (const QString& path : candidates) {
    const QFileInfo info(path);
    if (info.isFile() && info.isExecutable()) return path;
  }
  return std::nullopt;
}

QStringList inSearchPath(const QString& searchPath, const QString& name) {
  QStringList candidates;
  for (const QString& folder : searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    candidates << (folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name);
  }
  return candidates;
}

void runOnToolQueue(std::function<void()> work) {
  // Never destroyed: a copy of a long recording may still run when the application quits.
  static QThreadPool* const pool = [] {
    auto* made = new QThreadPool;
    made->setMaxThreadCount(32);
    made->setObjectName(QStringLiteral("com.tessarine.quensor.adb"));
    return made;
  }();
  pool->start(std::move(work));
}

void runToolAsync(const QString& program, const QStringList& arguments, std::chrono::milliseconds timeout,
                  std::function<void(std::expected<ToolOutput, ToolError>)> completion, std::size_t maxBytes) {
  runOnToolQueue([program, arguments, timeout, maxBytes, completion = std::move(completion)] {
    auto result = runTool(program, arguments, timeout, maxBytes);
    MainQueue::async([completion, result = std::move(result)] { completion(result); });
  });
}

}  // namespace pictavo
