#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pictavo::testing {

// Runs each test of one shard in a child forked from this process, one after another. The executable and its
// libraries load once per shard instead of once per test, while every test still has a process, a
// QApplication, a private HOME and a display of its own, so no shared state reaches the next test.
class ForkedTests {
 public:
  struct Options {
    // "k/n" (PICTAVO_TEST_SHARD): this process runs every n-th test, starting at the k-th.
    std::string shard;
    // A test still running after this many seconds is stopped (its threads are printed first) and fails.
    int timeLimitSeconds = 240;
    // Runs one test in the child; answers its exit status.
    std::function<int(const std::string& fullName)> runOne;
    // Where tests have a display: starts the next test's own display while the current test runs, so that no
    // test waits for one to start.
    std::function<void()> prepareDisplay;
    // Hands the next test a fresh display (the prepared one, or one started now) once the last has ended.
    std::function<bool()> restartDisplay;
  };

  // The names ("Suite.Test") of the registered tests in this shard, without disabled ones.
  static std::vector<std::string> testsOfShard(const std::string& shard);

  // Answers the exit status for the whole shard: 0 when every test passed.
  static int run(const Options& options);
};

}  // namespace pictavo::testing
