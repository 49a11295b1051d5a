#include "platform/dispatch/dispatch_queue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <future>
#include <pthread.h>

namespace pictavo {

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
}

DispatchQueue::~DispatchQueue() {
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
