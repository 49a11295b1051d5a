#pragma once

#include "recognition/recognition_message.h"

#include <QString>

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <semaphore>
#include <span>
#include <string>
#include <variant>

namespace pictavo::RecognitionHelper {

// Work someone waits for, or the history pass: a background child runs at idle scheduling priority, so it
// only ever takes time nothing else wants.
enum class HelperPriority { user, background };
// Set to "1" in the environment of a background child.
inline constexpr const char* backgroundVariable = "ORBENI_RECOGNIZE_BACKGROUND";

// One recognition helper child: this executable with "--recognize" over two pipes, its replies read on a
// thread of their own.
class Helper {
 public:
  struct Closed {};
  struct Nothing {};
  using Next = std::variant<RecognitionMessage, Closed, Nothing>;

  // Starts a child; the error describes a failed pipe or spawn, or that children are being ended for good.
  static std::expected<std::shared_ptr<Helper>, QString> start(const std::string& executable,
                                                               HelperPriority priority = HelperPriority::user);
  // Ends every child for good, busy or idle, and waits up to `limit` until each is reaped: nothing the
  // application starts outlives it. False when one was still there at the limit. No child starts afterwards.
  static bool endAll(std::chrono::milliseconds limit);
  static bool endingAll();
  // Tests start children again after an `endAll`.
  static void resumeStartsForTesting();
  ~Helper();
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  pid_t pid() const { return pid_; }
  HelperPriority priority() const { return priority_; }
  Next next();
  // Waits up to `wait` for a message or the end of the stream to arrive.
  void waitForArrival(std::chrono::milliseconds wait) { arrived_.try_acquire_for(wait); }
  // Ends a wait for arrival early, as an arrival does.
  void wake() { arrived_.release(); }
  // Gives the child up: nothing more is written to it, and it is killed unless it has exited.
  void end();
  bool send(const RecognitionMessage& message, std::span<const std::byte> pixels);
  bool isClosedOrEnded();
  bool hasExited();

  std::chrono::steady_clock::time_point lastUsed;
  int readings = 0;

 private:
  Helper() = default;
  void readReplies(int fd);

  pid_t pid_ = 0;
  HelperPriority priority_ = HelperPriority::user;
  int input_ = -1;
  std::mutex lock_;
  std::deque<RecognitionMessage> inbox_;
  bool closed_ = false;
  bool ended_ = false;
  bool exited_ = false;
  std::counting_semaphore<> arrived_{0};
};

}  // namespace pictavo::RecognitionHelper
