#include "platform/dispatch/dispatch_queue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <future>
#include <pthread.h>
#include <set>

namespace pictavo {

namespace {

// The queues alive now. Never destroyed: queues held in statics unregister during the process's exit.
struct LiveQueues {
  std::mutex mutex;
  std::set<DispatchQueue*> queues;
};

LiveQueues& liveQueues() {
  static auto* live = new LiveQueues;
  return *live;
}

}  // namespace

std::string DispatchQueue::threadName(const QString& label) {
  const std::string full = label.toStdString();
  // Linux keeps 15 bytes of a thread name; the end of a dotted label is the part that tells queues apart.
  if (full.size() <= 15) return full;
  std::string tail = full.substr(full.size() - 15);
  // Never start in the middle of a UTF-8 sequence.
  while (!tail.empty() && (static_cast<unsigned char>(tail.front()) & 0xC0) == 0x80) tail.erase(0, 1);
  return tail;
}

DispatchQueue::DispatchQueue(QString label) : label_(std::move(label)) {
  thread_ = std::thread([this] {
    ::pthread_setname_np(::pthread_self(), threadName(label_).c_str());
    run();
  });
  static std::once_flag registered;
  std::call_once(registered, [] { qAddPostRoutine(&DispatchQueue::finishQueuedWork); });
  std::lock_guard lock(liveQueues().mutex);
  liveQueues().queues.insert(this);
}

DispatchQueue::~DispatchQueue() {
  {
    std::lock_guard lock(liveQueues().mutex);
    liveQueues().queues.erase(this);
  }
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void DispatchQueue::async(Work work) {
  {
    std::lock_guard lock(mutex_);
    ready_.push_back(std::move(work));
  }
  wake_.notify_one();
}

void DispatchQueue::asyncAfter(std::chrono::milliseconds delay, Work work) {
  {
    std::lock_guard lock(mutex_);
    delayed_.emplace(Clock::now() + delay, std::move(work));
  }
  wake_.notify_one();
}

void DispatchQueue::sync(const Work& work) {
  if (isCurrent()) {
    work();
    return;
  }
  std::promise<void> done;
  async([&] {
    work();
    done.set_value();
  });
  done.get_future().wait();
}

bool DispatchQueue::idle() const {
  std::lock_guard lock(mutex_);
  return ready_.empty() && !running_;
}

void DispatchQueue::waitUntilIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  idled_.wait_for(lock, limit, [this] { return ready_.empty() && !running_; });
}

void DispatchQueue::finishQueuedWork() {
  // Work may queue more work on another queue: rounds until every queue stands idle, bounded so that work
  // waiting on the main thread cannot hold the end for good.
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  for (;;) {
    // Held while waiting, so no queue is destroyed under the wait.
    std::lock_guard lock(liveQueues().mutex);
    bool allIdle = true;
    for (DispatchQueue* queue : liveQueues().queues) {
      if (queue->isCurrent()) continue;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return;
      if (!queue->idle()) {
        allIdle = false;
        queue->waitUntilIdle(left);
      }
    }
    if (allIdle) return;
  }
}

void DispatchQueue::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto now = Clock::now();
    while (!delayed_.empty() && delayed_.begin()->first <= now) {
      ready_.push_back(std::move(delayed_.begin()->second));
      delayed_.erase(delayed_.begin());
    }
    if (!ready_.empty()) {
      Work work = std::move(ready_.front());
      ready_.pop_front();
      running_ = true;
      lock.unlock();
      work();
      work = nullptr;  // release captures outside the lock
      lock.lock();
      running_ = false;
      if (ready_.empty()) idled_.notify_all();
      continue;
    }
    if (stopping_) return;
    if (delayed_.empty()) {
      wake_.wait(lock);
    } else {
      wake_.wait_until(lock, delayed_.begin()->first);
    }
  }
}

namespace MainQueue {

bool isMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void async(std::function<void()> work) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void asyncAfter(std::chrono::milliseconds delay, std::function<void()> work) {
  if (isMainThread()) {
    QTimer::singleShot(delay, QCoreApplication::instance(), std::move(work));
    return;
  }
  async([delay, work = std::move(work)]() mutable {
    QTimer::singleShot(delay, QCoreApplication::instance(), std::move(work));
  });
}

void sync(const std::function<void()>& work) {
  if (isMainThread()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(QCoreApplication::instance(), work, Qt::BlockingQueuedConnection);
}

}  // namespace MainQueue
}  // namespace pictavo
