#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pictavo::testing {

// Runs each test of one shard in a child forked from this process, one after another. The executable, its
// libraries and the test display start once per shard instead of once per test, while every test still has a
// process, a QApplication and a private HOME of its own, so no shared state reaches the next test.
class ForkedTests {
 public:
  struct Options {
    // "k/n" (PICTAVO_TEST_SHARD): this process runs every n-th test, starting at the k-th.
    std::string shard;
    // A test still running after this many seconds is stopped (its threads are printed first) and fails.
    int timeLimitSeconds = 240;
    // Runs one test in the child; answers its exit status.
    std::function<int(const std::string& fullName)> runOne;
    // Called between two tests when the last one said it changed the display (see markDisplayChanged), or
    // always where each test needs a desktop of its own.
    std::function<bool()> restartDisplay;
    bool freshDisplayEachTest = false;
  };

  // The names ("Suite.Test") of the registered tests in this shard, without disabled ones.
  static std::vector<std::string> testsOfShard(const std::string& shard);

  // Answers the exit status for the whole shard: 0 when every test passed.
  static int run(const Options& options);
};

// A test that changes the shared display for good (monitors, root-window properties) calls this, so the
// display is started afresh before the next test of its shard.
void markDisplayChanged();

}  // namespace pictavo::testing
