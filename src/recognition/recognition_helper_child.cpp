#include "recognition/recognition_helper_child.h"

#include "recognition/recognition_wire.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace pictavo::RecognitionHelper {

namespace {

QString errnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// A killed child still has to run to die, and one at idle priority on a busy machine waits seconds for a processor
// to free its memory and end each thread: it ends at normal priority where the system allows it, and its memory
// is freed here at once.
void hurryDeath(pid_t pid) {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    const auto thread = pid_t(std::strtol(task.path().filename().c_str(), nullptr, 10));
    const sched_param normal{};
    (void)::sched_setscheduler(thread, SCHED_OTHER, &normal);
    (void)::setpriority(PRIO_PROCESS, id_t(thread), 0);
  }
  const int process = int(::syscall(SYS_pidfd_open, pid, 0));
  if (process < 0) return;
  (void)::syscall(SYS_process_mrelease, process, 0);
  ::close(process);
}

// The children not yet reaped.
struct Children {
  std::mutex lock;
  std::condition_variable reaped;
  std::set<Helper*> live;
  bool ending = false;
};

Children& children() {
  static auto* state = new Children;
  return *state;
}

}  // namespace

bool Helper::endAll(std::chrono::milliseconds limit) {
  Children& all = children();
  std::unique_lock guard(all.lock);
  all.ending = true;
  for (Helper* helper : all.live) helper->end();
  return all.reaped.wait_for(guard, limit, [&all] { return all.live.empty(); });
}

bool Helper::endingAll() {
  std::lock_guard guard(children().lock);
  return children().ending;
}

void Helper::resumeStartsForTesting() {
  std::lock_guard guard(children().lock);
  children().ending = false;
}

std::expected<std::shared_ptr<Helper>, QString> Helper::start(const std::string& executable,
                                                              HelperPriority priority) {
  // Held until the child is counted, so that an `endAll` meanwhile sees it.
  std::unique_lock counted(children().lock);
  if (children().ending) return std::unexpected(QStringLiteral("the application is ending"));
  int input[2], output[2];
  if (::pipe2(input, O_CLOEXEC) != 0) return std::unexpected(errnoText(errno));
  if (::pipe2(output, O_CLOEXEC) != 0) {
    const int code = errno;
    ::close(input[0]);
    ::close(input[1]);
    return std::unexpected(errnoText(code));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  // Without it the child would inherit the assistant socket, the lock files and the X connection.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // The child lowers its own priority before it starts a thread, so that every thread inherits it (spawn
  // attributes know no idle policy).
  std::string background = std::string(backgroundVariable) + "=1";
  std::vector<char*> environment;
  for (char** entry = environ; *entry; ++entry)
    if (!std::string_view(*entry).starts_with(std::string_view(background).substr(0, background.size() - 1)))
      environment.push_back(*entry);
  if (priority == HelperPriority::background) environment.push_back(background.data());
  environment.push_back(nullptr);
  std::string path = executable;
  char arg0[] = "Pictavo";
  char arg1[] = "--recognize";
  char* argv[] = {arg0, arg1, nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  if (spawned != 0) {
    ::close(input[1]);
    ::close(output[0]);
    return std::unexpected(errnoText(spawned));
  }
  std::shared_ptr<Helper> helper(new Helper);
  helper->pid_ = pid;
  helper->priority_ = priority;
  helper->input_ = input[1];
  helper->lastUsed = std::chrono::steady_clock::now();
  children().live.insert(helper.get());
  counted.unlock();
  ::fcntl(helper->input_, F_SETFL, ::fcntl(helper->input_, F_GETFL) | O_NONBLOCK);
  const int replies = output[0];
  std::thread([helper, replies] { helper->readReplies(replies); }).detach();
  return helper;
}

Helper::~Helper() {
  if (input_ >= 0) ::close(input_);
}

void Helper::readReplies(int fd) {
  while (auto frame = RecognitionWire::read(fd)) {
    {
      std::lock_guard guard(lock_);
      inbox_.push_back(std::move(frame->message));
    }
    arrived_.release();
  }
  ::close(fd);
  {
    std::lock_guard guard(lock_);
    closed_ = true;
  }
  arrived_.release();
  // Known to have exited before it is reaped, so end() never signals a reused process id.
  siginfo_t info{};
  while (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  {
    std::lock_guard guard(lock_);
    exited_ = true;
  }
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  std::lock_guard guard(children().lock);
  children().live.erase(this);
  children().reaped.notify_all();
}

Helper::Next Helper::next() {
  std::lock_guard guard(lock_);
  if (!inbox_.empty()) {
    RecognitionMessage message = std::move(inbox_.front());
    inbox_.pop_front();
    return message;
  }
  if (closed_) return Closed{};
  return Nothing{};
}

void Helper::end() {
  std::lock_guard guard(lock_);
  ended_ = true;
  // Not yet reaped while this lock is held, so the id is still this child's.
  if (!exited_ && ::kill(pid_, SIGKILL) == 0) hurryDeath(pid_);
}

bool Helper::isClosedOrEnded() {
  std::lock_guard guard(lock_);
  return closed_ || ended_;
}

bool Helper::hasExited() {
  std::lock_guard guard(lock_);
  return exited_;
}

bool Helper::send(const RecognitionMessage& message, std::span<const std::byte> pixels) {
  {
    std::lock_guard guard(lock_);
    if (ended_) return false;
  }
  // SIGPIPE is ignored by the application; a dead child gives EPIPE.
  const auto wait = std::chrono::milliseconds(5000 + std::int64_t(pixels.size()) / 50'000);
  return RecognitionWire::write(message, pixels, input_, std::chrono::system_clock::now() + wait);
}

}  // namespace pictavo::RecognitionHelper
