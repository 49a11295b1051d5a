#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace pictavo {

// A serial queue of work on one worker thread of its own. Work runs in the order it was submitted (delayed
// work when its time has come); destroying the queue runs the work already submitted, drops delayed work
// not yet due, and joins the thread (so it must not be destroyed by its own work). When the application
// object goes away, it first waits for the work every queue already has: a queue held in a static would
// otherwise still be decoding or recognising while Qt unloads what that work uses.
class DispatchQueue {
 public:
  using Work = std::function<void()>;
  using Clock = std::chrono::steady_clock;

  // `label` is the full name ("com.tessarine.quensor.capture-work"); the thread gets its last 15 bytes.
  explicit DispatchQueue(QString label);
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;
  ~DispatchQueue();

  const QString& label() const { return label_; }

  void async(Work work);
  void asyncAfter(std::chrono::milliseconds delay, Work work);
  // Runs `work` on the queue and waits for it. Called from the queue's own thread it runs at once, since
  // waiting there could never end.
  void sync(const Work& work);

  bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }
  // True while nothing is queued or running.
  bool idle() const;

  static std::string threadName(const QString& label);

 private:
  void run();
  // Waits at most `limit` until nothing is queued or running.
  void waitUntilIdle(std::chrono::milliseconds limit);
  static void finishQueuedWork();

  QString label_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idled_;
  std::deque<Work> ready_;
  std::multimap<Clock::time_point, Work> delayed_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// The Qt GUI thread is the main thread: these post work to its event loop.
namespace MainQueue {

bool isMainThread();
void async(std::function<void()> work);
void asyncAfter(std::chrono::milliseconds delay, std::function<void()> work);
// Runs `work` on the main thread and waits for it; on the main thread it runs at once.
void sync(const std::function<void()>& work);

}  // namespace MainQueue
}  // namespace pictavo
