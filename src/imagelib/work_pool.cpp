#include "imagelib/work_pool.h"

#include <atomic>
#include <exception>
#include <memory>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace pictavo::imagelib {

WorkPool& WorkPool::shared() {
  static WorkPool pool(std::max(1u, std::thread::hardware_concurrency()) - 1);
  return pool;
}

WorkPool::WorkPool(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i) {
    threads_.emplace_back([this] { run(); });
    pthread_setname_np(threads_.back().native_handle(), "imagelib-pool");
  }
}

WorkPool::~WorkPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkPool::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

namespace {

// A caller below the process's priority does work nobody waits for: it keeps it on its own thread, as the
// pool's threads run at the process's priority and would take the cores from work someone waits for.
bool callerRunsLow() {
  return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())) > ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
}

struct ParallelLoop {
  std::size_t count = 0;
  const std::function<void(std::size_t)>* body = nullptr;
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable done;
  std::size_t active = 0;
  std::exception_ptr error;

  void work() {
    for (;;) {
      const std::size_t i = next.fetch_add(1);
      if (i >= count) return;
      try {
        (*body)(i);
      } catch (...) {
        std::lock_guard lock(mutex);
        if (!error) error = std::current_exception();
      }
    }
  }
};

}  // namespace

bool WorkPool::callerWorksAlone() { return callerRunsLow(); }

void WorkPool::parallelFor(std::size_t count, const std::function<void(std::size_t)>& body) {
  if (count == 0) return;
  if (callerRunsLow()) {
    for (std::size_t i = 0; i < count; ++i) body(i);
    return;
  }
  auto loop = std::make_shared<ParallelLoop>();
  loop->count = count;
  loop->body = &body;
  const std::size_t helpers = std::min(threads_.size(), count - 1);
  {
    std::lock_guard lock(mutex_);
    for (std::size_t h = 0; h < helpers; ++h) {
      jobs_.emplace_back([loop] {
        {
          std::lock_guard l(loop->mutex);
          if (loop->next.load() >= loop->count) return;  // nothing left: never touch `body`
          ++loop->active;
        }
        loop->work();
        std::lock_guard l(loop->mutex);
        if (--loop->active == 0) loop->done.notify_all();
      });
    }
  }
  for (std::size_t h = 0; h < helpers; ++h) wake_.notify_one();
  loop->work();
  std::unique_lock lock(loop->mutex);
  loop->done.wait(lock, [&] { return loop->active == 0; });
  // Helpers that start from now on see next >= count under the mutex and leave without touching body.
  if (loop->error) std::rethrow_exception(loop->error);
}

}  // namespace pictavo::imagelib
