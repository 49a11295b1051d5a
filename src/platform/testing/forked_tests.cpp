#include "platform/testing/forked_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pictavo::testing {
namespace {

using Clock = std::chrono::steady_clock;

struct Shard {
  long index = 0;
  long count = 1;
};

Shard parseShard(const std::string& text) {
  Shard shard;
  const auto slash = text.find('/');
  if (slash == std::string::npos) return shard;
  const long index = std::strtol(text.substr(0, slash).c_str(), nullptr, 10);
  const long count = std::strtol(text.substr(slash + 1).c_str(), nullptr, 10);
  if (count >= 1 && index >= 0 && index < count) shard = {index, count};
  return shard;
}

struct ProcessFacts {
  pid_t pid = -1;
  pid_t parent = -1;
  char state = '?';
  std::string name;
};

std::vector<ProcessFacts> processes() {
  std::vector<ProcessFacts> all;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string leaf = entry.path().filename().string();
    if (leaf.empty() || leaf.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (name) state ppid …": the name may hold spaces and parentheses, so it ends at the last ')'.
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 >= line.size()) continue;
    ProcessFacts facts;
    facts.pid = static_cast<pid_t>(std::strtol(leaf.c_str(), nullptr, 10));
    facts.name = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 2));
    long parent = -1;
    rest >> facts.state >> parent;
    facts.parent = static_cast<pid_t>(parent);
    all.push_back(std::move(facts));
  }
  return all;
}

std::vector<ProcessFacts> childrenOfThisProcess() {
  std::vector<ProcessFacts> children;
  const pid_t self = ::getpid();
  for (auto& facts : processes()) {
    if (facts.parent == self) children.push_back(std::move(facts));
  }
  return children;
}

// Waits for `pid` to end for at most `limit`; answers whether it ended (and its wait status in `status`).
bool waitFor(pid_t pid, std::chrono::seconds limit, int* status) {
  const auto deadline = Clock::now() + limit;
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  while (true) {
    const pid_t done = ::waitpid(pid, status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      if (pidfd >= 0) ::close(pidfd);
      return false;
    }
    if (pidfd >= 0) {
      pollfd ready{pidfd, POLLIN, 0};
      ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 1000)));
    } else {
      ::usleep(20'000);
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  return true;
}

void printThreads(pid_t pid) {
  const std::string command = "command -v gdb >/dev/null && timeout 60 gdb -p " + std::to_string(pid) +
                              " -batch -nx -ex 'thread apply all bt' </dev/null 2>&1 | grep -v '^\\[New LWP'";
  std::fflush(nullptr);
  if (std::system(command.c_str()) != 0) std::fprintf(stdout, "(no thread list: gdb is missing or failed)\n");
}

std::string describe(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + ::strsignal(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

bool carries(pid_t pid, const std::string& mark) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  std::string variable;
  while (std::getline(file, variable, '\0')) {
    if (variable == mark) return true;
  }
  return false;
}

void reapEndedChildren() {
  for (const auto& child : childrenOfThisProcess()) {
    if (child.state == 'Z') ::waitpid(child.pid, nullptr, WNOHANG);
  }
}

// Processes the test started and left behind: everything still carrying the test's mark in its environment,
// wherever it was moved in the process tree. Orphans come to this process, which reaps them. Those still ending
// get a moment; what is still running then is stopped and named.
std::vector<std::string> sweepLeftovers(const std::string& mark) {
  std::vector<ProcessFacts> running;
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  while (true) {
    reapEndedChildren();
    running.clear();
    for (auto& facts : processes()) {
      if (facts.state != 'Z' && carries(facts.pid, mark)) running.push_back(std::move(facts));
    }
    if (running.empty() || Clock::now() >= deadline) break;
    ::usleep(50'000);
  }
  std::vector<std::string> names;
  for (const auto& facts : running) {
    ::kill(facts.pid, SIGKILL);
    names.push_back(facts.name + " (" + std::to_string(facts.pid) + ")");
  }
  if (!running.empty()) {
    ::usleep(100'000);
    reapEndedChildren();
  }
  return names;
}

}  // namespace

std::vector<std::string> ForkedTests::testsOfShard(const std::string& shardText) {
  const Shard shard = parseShard(shardText);
  std::vector<std::string> names;
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  long index = 0;
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
    const std::string suiteName = suite.name();
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const std::string testName = suite.GetTestInfo(j)->name();
      if (suiteName.rfind("DISABLED_", 0) == 0 || testName.rfind("DISABLED_", 0) == 0) continue;
      if (index++ % shard.count == shard.index) names.push_back(suiteName + "." + testName);
    }
  }
  return names;
}

int ForkedTests::run(const Options& options) {
  const std::vector<std::string> names = testsOfShard(options.shard);
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);

  std::vector<std::string> failures;
  long serial = 0;
  const pid_t runner = ::getpid();
  for (const std::string& name : names) {
    // Every process the test starts inherits this mark, which tells its leftovers from the shared desktop's.
    const std::string run = std::to_string(::getpid()) + "-" + std::to_string(++serial);
    const std::string mark = "PICTAVO_TEST_RUN=" + run;
    std::fflush(nullptr);
    const auto started = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
      failures.push_back(name + " (could not fork: " + std::strerror(errno) + ")");
      continue;
    }
    if (pid == 0) {
      // A run that is killed (a time limit, Ctrl+C) takes its test with it: none goes on alone.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != runner) std::_Exit(1);
      ::setenv("PICTAVO_TEST_RUN", run.c_str(), 1);
      // The child ends as a test process always did, so LeakSanitizer and static destructors run.
      const int status = options.runOne(name);
      std::fflush(nullptr);
      std::exit(status);
    }

    const bool last = &name == &names.back();
    if (!last && options.prepareDisplay) options.prepareDisplay();
    int status = 0;
    std::string failure;
    const auto left = std::chrono::seconds(options.timeLimitSeconds) -
                      std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started);
    if (!waitFor(pid, std::max(left, std::chrono::seconds(1)), &status)) {
      std::fprintf(stdout, "\n[ TIMEOUT  ] %s is still running after %d s; its threads:\n", name.c_str(),
                   options.timeLimitSeconds);
      printThreads(pid);
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      failure = "timed out after " + std::to_string(options.timeLimitSeconds) + " s";
    } else if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
      failure = describe(status);
    }
    const std::vector<std::string> leftovers = sweepLeftovers(mark);
    if (!leftovers.empty()) {
      std::string list;
      for (const auto& one : leftovers) list += (list.empty() ? "" : ", ") + one;
      std::fprintf(stdout, "[ LEFTOVER ] %s left processes running into the next test: %s\n", name.c_str(),
                   list.c_str());
      if (failure.empty()) failure = "left processes running: " + list;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (!failure.empty()) {
      std::fprintf(stdout, "[  FAILED  ] %s in its own process: %s (%.1f s)\n", name.c_str(), failure.c_str(), seconds);
      failures.push_back(name + " (" + failure + ")");
    }
    if (!last && options.restartDisplay && !options.restartDisplay()) {
      failures.push_back("the test display did not start again after " + name);
      break;
    }
  }
  std::fprintf(stdout, "\n[ PROCESSES] %zu tests of shard %s, each in its own process: %zu failed\n", names.size(),
               options.shard.empty() ? "0/1" : options.shard.c_str(), failures.size());
  for (const auto& failure : failures) std::fprintf(stdout, "[  FAILED  ] %s\n", failure.c_str());
  std::fflush(nullptr);
  return failures.empty() ? 0 : 1;
}

}  // namespace pictavo::testing
