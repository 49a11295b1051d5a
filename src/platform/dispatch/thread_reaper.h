#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace pictavo {

// Joins the threads of finished work off the caller's thread, which never waits for them, one at a time on a
// thread of its own. Its end waits for the joins left, but at most `endLimit`: a thread stuck in a library it
// cannot be woken from (a sound server's teardown) must not hold the process's end for good. Such a thread is
// then left to the process's exit.
class ThreadReaper {
 public:
  explicit ThreadReaper(std::chrono::milliseconds endLimit);
  ThreadReaper(const ThreadReaper&) = delete;
  ThreadReaper& operator=(const ThreadReaper&) = delete;
  ~ThreadReaper();

  void add(std::function<void()> join);

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::chrono::milliseconds endLimit_;
  std::thread thread_;
};

}  // namespace pictavo
