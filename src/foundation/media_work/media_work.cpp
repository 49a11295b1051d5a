#include "foundation/media_work/media_work.h"

#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/thread_priority.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace pictavo::MediaWork {
namespace {

struct MediaWorkState {
  std::mutex lock;
  std::int64_t count = 0;
  std::vector<std::function<void()>> waiters;
};

MediaWorkState& mediaWorkState() {
  static auto* state = new MediaWorkState;
  return *state;
}

// Runs on the main thread: a job begun after the count emptied sends the waiter back to wait.
void checkIdle(std::function<void()> done) {
  MediaWorkState& state = mediaWorkState();
  {
    std::lock_guard guard(state.lock);
    if (state.count > 0) {
      state.waiters.push_back(std::move(done));
      return;
    }
  }
  done();
}

void endOne() {
  MediaWorkState& state = mediaWorkState();
  std::vector<std::function<void()>> ready;
  {
    std::lock_guard guard(state.lock);
    if (--state.count > 0) return;
    ready = std::exchange(state.waiters, {});
  }
  for (auto& done : ready) MainQueue::async([done = std::move(done)]() mutable { checkIdle(std::move(done)); });
}

// One spawned thread; `ended` is set (under the threads' lock) when its work has returned.
struct MediaThread {
  std::thread thread;
  std::function<void()> cancel;
  QString subject;
  bool ended = false;
  bool cancelled = false;  // set under the lock while listed (`cancelAll`), by `cancelAndJoin` once taken off it
};

struct MediaThreads {
  std::mutex lock;
  std::list<std::shared_ptr<MediaThread>> running;
  bool closing = false;
};

MediaThreads& mediaThreads() {
  static auto* threads = new MediaThreads;  // reached by threads until the last is joined
  return *threads;
}

// Main thread: joins the threads whose work has returned (their last steps are a few instructions).
void joinEnded() {
  MediaThreads& threads = mediaThreads();
  std::vector<std::thread> ended;
  {
    std::lock_guard guard(threads.lock);
    for (auto it = threads.running.begin(); it != threads.running.end();) {
      if (!(*it)->ended) {
        ++it;
        continue;
      }
      ended.push_back(std::move((*it)->thread));
      it = threads.running.erase(it);
    }
  }
  for (std::thread& thread : ended)
    if (thread.joinable()) thread.join();
}

}  // namespace

std::function<void()> begin() {
  MediaWorkState& state = mediaWorkState();
  {
    std::lock_guard guard(state.lock);
    ++state.count;
  }
  auto ended = std::make_shared<std::atomic<bool>>(false);
  return [ended] {
    if (!ended->exchange(true)) endOne();
  };
}

std::int64_t count() {
  MediaWorkState& state = mediaWorkState();
  std::lock_guard guard(state.lock);
  return state.count;
}

void whenIdle(std::function<void()> done) {
  MainQueue::async([done = std::move(done)]() mutable { checkIdle(std::move(done)); });
}

void spawn(const QString& label, std::function<void()> work, std::function<void()> cancel, Priority priority,
           QString subject) {
  MediaThreads& threads = mediaThreads();
  auto entry = std::make_shared<MediaThread>();
  entry->cancel = std::move(cancel);
  entry->subject = std::move(subject);
  bool closing;
  {
    std::lock_guard guard(threads.lock);
    closing = threads.closing;
    entry->cancelled = closing;
    entry->thread = std::thread([entry, work = std::move(work), end = begin(), name = DispatchQueue::threadName(label),
                                 priority] {
      pthread_setname_np(pthread_self(), name.c_str());
      // Per thread on Linux, and inherited by the threads this one starts.
      if (priority == Priority::background) ThreadPriority::lowerCurrentThread();
      work();
      {
        std::lock_guard done(mediaThreads().lock);
        entry->ended = true;
      }
      end();
      MainQueue::async(joinEnded);
    });
    threads.running.push_back(entry);
  }
  if (closing && entry->cancel) entry->cancel();
}

namespace {

bool cancellable(const MediaThread& entry) { return entry.cancel && !entry.ended && !entry.cancelled; }

}  // namespace

std::int64_t cancellableCount() {
  MediaThreads& threads = mediaThreads();
  std::lock_guard guard(threads.lock);
  return std::ranges::count_if(threads.running, [](const auto& entry) { return cancellable(*entry); });
}

QStringList cancellableSubjects() {
  MediaThreads& threads = mediaThreads();
  std::lock_guard guard(threads.lock);
  QStringList subjects;
  for (const auto& entry : threads.running)
    if (cancellable(*entry) && !entry->subject.isEmpty()) subjects << entry->subject;
  return subjects;
}

void cancelAll() {
  std::vector<std::shared_ptr<MediaThread>> asked;
  {
    std::lock_guard guard(mediaThreads().lock);
    for (const auto& entry : mediaThreads().running)
      if (entry->cancel && !entry->ended && !std::exchange(entry->cancelled, true)) asked.push_back(entry);
  }
  for (const auto& entry : asked) entry->cancel();
}

void cancelAndJoin() {
  MediaThreads& threads = mediaThreads();
  for (;;) {
    std::list<std::shared_ptr<MediaThread>> all;
    {
      std::lock_guard guard(threads.lock);
      threads.closing = true;
      all.swap(threads.running);
      // Nothing runs any more and only this thread is left to spawn: later work starts as usual.
      if (all.empty()) threads.closing = false;
    }
    if (all.empty()) return;
    for (const auto& entry : all)
      if (entry->cancel && !std::exchange(entry->cancelled, true)) entry->cancel();
    for (const auto& entry : all)
      if (entry->thread.joinable()) entry->thread.join();
  }
}

}  // namespace pictavo::MediaWork
