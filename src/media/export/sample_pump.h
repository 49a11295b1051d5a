#pragma once

#include "media/export/video_export_task.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pictavo {

class SamplePumpGroup;

// Finishing that happens once, whoever asks first.
class OnceFlag {
 public:
  // True for the first caller only.
  bool claim() {
    std::lock_guard guard(lock_);
    if (value_) return false;
    value_ = true;
    return true;
  }
  bool value() const {
    std::lock_guard guard(lock_);
    return value_;
  }

 private:
  mutable std::mutex lock_;
  bool value_ = false;
};

// Moves one track's samples, one at a time, from where they are made to where they are written, on a thread of
// its own. It finishes its input exactly once: when the samples run out, when the task is cancelled, when the
// input refuses a sample (then the whole group stops too), or when its group is stopped.
class SamplePump {
 public:
  enum class Step { moved, exhausted, refused };
  struct Ends {
    // Takes the next sample, hands it on and appends it; may wait while the input is full.
    std::function<Step()> move;
    // Tells the input that no more samples come.
    std::function<void()> markFinished;
    // Wakes a `move` that is waiting, from another thread.
    std::function<void()> interrupt;
  };

  // Pulls from `next` (none: no more), calls `onSample` with each sample, then `append` (false: refused).
  template <typename T>
  static Ends ends(std::function<std::optional<T>()> next, std::function<void(const T&)> onSample,
                   std::function<bool(T&)> append, std::function<void()> markFinished,
                   std::function<void()> interrupt = {}) {
    return {[next = std::move(next), onSample = std::move(onSample), append = std::move(append)] {
              auto sample = next();
              if (!sample) return Step::exhausted;
              if (onSample) onSample(*sample);
              return append(*sample) ? Step::moved : Step::refused;
            },
            std::move(markFinished), std::move(interrupt)};
  }

  // Starts a pump on a thread named after `label`. The group keeps it, and it keeps the group, until the group
  // has waited for all its pumps.
  static std::shared_ptr<SamplePump> start(const QString& label, std::shared_ptr<VideoExportTask> task,
                                           std::shared_ptr<SamplePumpGroup> group, Ends ends);
  SamplePump(const SamplePump&) = delete;
  SamplePump& operator=(const SamplePump&) = delete;

  // Asks the pump to finish; it does so on its own thread, at once when it is waiting.
  void stop();
  // Returns once the pump has finished its input.
  void wait();
  bool isFinished() const { return done_.value(); }
  const QString& label() const { return label_; }

 private:
  friend class SamplePumpGroup;
  SamplePump(QString label, std::shared_ptr<VideoExportTask> task, std::shared_ptr<SamplePumpGroup> group, Ends ends);
  void run();
  void finish();

  const QString label_;
  const std::shared_ptr<VideoExportTask> task_;
  std::shared_ptr<SamplePumpGroup> group_;
  Ends ends_;
  OnceFlag done_;
  std::atomic<bool> stopping_{false};
  std::mutex lock_;
  std::condition_variable finished_;
  bool inputFinished_ = false;  // under lock_: the input's end has been marked
};

// The pumps of one export run, so that all of them stop together.
class SamplePumpGroup {
 public:
  void add(std::shared_ptr<SamplePump> pump);
  // Asks every pump to finish, without waiting.
  void finishAll();
  // Waits for every pump to finish, then lets them go.
  void waitAll();

 private:
  std::mutex lock_;
  std::vector<std::shared_ptr<SamplePump>> pumps_;
  bool stopped_ = false;
};

}  // namespace pictavo
