#include "recognition/vision_guard.h"

#include "platform/dispatch/processor_wait.h"
#include "platform/dispatch/usable_cores.h"
#include "platform/log/log.h"
#include "recognition/recognition_cancellation.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <sched.h>

namespace pictavo {

namespace {

using Clock = std::chrono::steady_clock;

struct GuardState {
  std::mutex lock;
  bool hasStalled = false;
  std::int64_t finishedCount = 0;
  double minimumLimit = 0;
  std::mutex handlerLock;
  std::function<void()> progressHandler;
};

GuardState& guardState() {
  static auto* state = new GuardState;
  return *state;
}

bool atIdlePriority() { return ::sched_getscheduler(0) == SCHED_IDLE; }

// Engines worth running side by side here: one per core this process may use, less one left to the
// interface; a helper started at idle priority (the history pass) keeps to one.
int engineCount() { return atIdlePriority() ? 1 : coresBesideTheInterface(); }

// Worker threads that live for the whole process, so each keeps its engine loaded, at most `engineCount()`
// of them; a hung batch keeps its thread for good and a new thread takes its place.
class VisionWorkers {
 public:
  static VisionWorkers& shared() {
    static auto* workers = new VisionWorkers(engineCount());
    return *workers;
  }
  void submit(std::function<void()> work) {
    std::unique_lock guard(lock_);
    queue_.push_back(std::move(work));
    // Idle workers each take one; beyond them a new worker starts, up to the bound. (An idle worker woken but not
    // yet running still counts as idle here, so counting idle workers alone would queue a burst behind one.)
    if (queue_.size() > std::size_t(idle_) && threads_ < limit_) {
      ++threads_;
      std::thread([this] { loop(); }).detach();
    }
    wake_.notify_one();
  }
  int idle() {
    std::lock_guard guard(lock_);
    return idle_;
  }
  // A batch that stalled holds its thread: let another one serve the queue.
  void replaceStalled() {
    std::lock_guard guard(lock_);
    ++limit_;
    if (queue_.size() > std::size_t(idle_)) {
      ++threads_;
      std::thread([this] { loop(); }).detach();
    }
  }

 private:
  explicit VisionWorkers(int limit) : limit_(limit) {}
  void loop() {
    std::unique_lock guard(lock_);
    for (;;) {
      if (queue_.empty()) {
        ++idle_;
        wake_.wait(guard, [this] { return !queue_.empty(); });
        --idle_;
      }
      auto work = std::move(queue_.front());
      queue_.pop_front();
      guard.unlock();
      work();
      guard.lock();
    }
  }
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  int idle_ = 0;
  int threads_ = 0;
  int limit_;
};

struct Batch {
  std::mutex lock;
  std::condition_variable changed;
  std::optional<Clock::time_point> started;  // set when a worker takes it: time in the queue is no stall
  bool done = false;
  Clock::time_point lastTick{};
  std::expected<VisionResults, QString> result;
  std::shared_ptr<VisionMonitor> monitor;
  QSize size;
  // Set once the waiting thread gave the batch up: the engine may still tick, and its ticks count for nothing.
  std::atomic<bool> abandoned = false;
};

void callProgressHandler() {
  std::function<void()> handler;
  {
    std::lock_guard guard(guardState().handlerLock);
    handler = guardState().progressHandler;
  }
  if (handler) handler();
}

}  // namespace

int VisionGuard::historyPages() { return std::max(1, usableCores() / 2); }

double VisionGuard::timeout(std::int64_t width, std::int64_t height) {
  const double x = double(width) * double(height) / 6'000'000.0;
  return x >= 1 ? std::min(20 * x, 120.0) : 20.0;
}

double VisionGuard::limit(std::int64_t width, std::int64_t height, std::optional<double> explicitTimeout,
                          std::int64_t finished) {
  if (explicitTimeout) return *explicitTimeout;
  const double sized = timeout(width, height);
  return finished == 0 ? std::max(sized, firstRunMinimum) : sized;
}

namespace {

std::shared_ptr<Batch> submitBatch(const VisionRequests& requests, const QImage& image, std::optional<QRect> part,
                                   std::shared_ptr<VisionMonitor> monitor) {
  auto batch = std::make_shared<Batch>();
  batch->monitor = monitor;
  batch->size = part ? part->size() : image.size();
  auto lastReport = std::make_shared<std::atomic<std::int64_t>>(0);
  // Set before the batch starts and never again: the engine's thread may be running it at any time.
  monitor->onTick = [batch = std::weak_ptr<Batch>(batch), lastReport] {
    auto running = batch.lock();
    if (!running || running->abandoned) return;
    {
      std::lock_guard guard(running->lock);
      running->lastTick = Clock::now();
    }
    running->changed.notify_all();
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
    if (now - lastReport->load() >= 2) {
      lastReport->store(now);
      callProgressHandler();
    }
  };
  auto engine = VisionEngine::shared();
  VisionWorkers::shared().submit([batch, engine, requests, image, part, monitor] {
    {
      std::lock_guard guard(batch->lock);
      batch->started = Clock::now();
    }
    batch->changed.notify_all();
    // A batch cancelled while it waited for a worker is not started at all.
    auto result = monitor->isCancelled() ? std::expected<VisionResults, QString>(VisionResults{})
                                         : engine->perform(part ? image.copy(*part) : image, requests, *monitor);
    {
      std::lock_guard guard(batch->lock);
      batch->result = std::move(result);
      batch->done = true;
    }
    batch->changed.notify_all();
  });
  return batch;
}

VisionGuard::Outcome awaitBatch(Batch& batch, std::optional<double> explicitTimeout) {
  std::int64_t finished;
  double minimum;
  {
    std::lock_guard guard(guardState().lock);
    finished = guardState().finishedCount;
    minimum = explicitTimeout ? 0 : guardState().minimumLimit;
  }
  const std::int64_t w = batch.size.width(), h = batch.size.height();
  const double stretch = atIdlePriority() ? VisionGuard::idlePriorityStretch : 1;
  const double seconds = stretch * std::max(minimum, VisionGuard::limit(w, h, explicitTimeout, finished));
  const auto window = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  const auto renewal = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(std::min(seconds, stretch * VisionGuard::timeout(w, h))));
  std::unique_lock guard(batch.lock);
  // Waiting for a free worker is bounded by the batches ahead, each under its own limit.
  batch.changed.wait(guard, [&] { return batch.started.has_value(); });
  // The limit counts only time the engine could run: at idle priority on a busy machine it waits for a
  // processor for minutes, and is not stalled.
  ProcessorWait waitedForProcessor(0);
  Clock::duration waited{};
  Clock::time_point tick = batch.lastTick;
  for (;;) {
    if (batch.done) break;
    // Each tick of the engine gives it a fresh size-based limit from that tick.
    if (batch.lastTick != tick) {
      tick = batch.lastTick;
      waited = {};
      (void)waitedForProcessor.sinceLast();
    }
    auto deadline = *batch.started + window;
    if (batch.lastTick != Clock::time_point{}) deadline = std::max(deadline, batch.lastTick + renewal);
    deadline += waited;
    if (Clock::now() >= deadline) {
      // A few milliseconds are other threads' turns, not a starved engine's.
      const Clock::duration more = waitedForProcessor.sinceLast();
      if (more < std::chrono::milliseconds(100)) break;
      waited += more;
      continue;
    }
    batch.changed.wait_until(guard, deadline);
  }
  if (batch.done) {
    VisionGuard::Outcome outcome;
    if (batch.result) {
      outcome.results = std::move(*batch.result);
    } else {
      outcome.error = batch.result.error();
    }
    guard.unlock();
    {
      std::lock_guard state(guardState().lock);
      ++guardState().finishedCount;
    }
    callProgressHandler();
    return outcome;
  }
  guard.unlock();
  batch.abandoned = true;
  VisionWorkers::shared().replaceStalled();
  bool already;
  {
    std::lock_guard state(guardState().lock);
    already = guardState().hasStalled;
    guardState().hasStalled = true;
  }
  if (!already) {
    Log(QStringLiteral("Recognition"))
        .error(QStringLiteral("Text recognition stalled on a %1 × %2 image; text can't be read until Pictavo quits")
                   .arg(w)
                   .arg(h));
  }
  VisionGuard::Outcome stalled;
  stalled.stalled = true;
  return stalled;
}

}  // namespace

VisionGuard::Outcome VisionGuard::run(const VisionRequests& requests, const QImage& image,
                                      std::optional<double> explicitTimeout, std::shared_ptr<VisionMonitor> monitor) {
  if (!monitor) monitor = std::make_shared<VisionMonitor>();
  return awaitBatch(*submitBatch(requests, image, std::nullopt, std::move(monitor)), explicitTimeout);
}

Recognized<std::vector<VisionResults>> VisionGuard::performAll(const std::vector<Job>& jobs,
                                                                RecognitionCancellation& cancellation) {
  if (hasStalled()) return std::unexpected(RecognitionError::stalled());
  if (cancellation.isCancelled()) return std::unexpected(RecognitionError::cancelled());
  std::vector<std::shared_ptr<Batch>> batches;
  for (const Job& job : jobs) {
    auto monitor = std::make_shared<VisionMonitor>();
    if (!cancellation.setRunning(monitor)) break;
    batches.push_back(submitBatch(job.requests, job.image, job.part, std::move(monitor)));
  }
  std::vector<VisionResults> results;
  std::optional<RecognitionError> failure;
  for (const auto& batch : batches) {
    if (failure) {
      // The rest only need to end; nobody waits for their results.
      batch->monitor->cancel();
      continue;
    }
    Outcome outcome = awaitBatch(*batch, std::nullopt);
    if (outcome.stalled) {
      failure = RecognitionError::stalled();
    } else if (outcome.error) {
      failure = RecognitionError::failed(*outcome.error);
    } else {
      results.push_back(std::move(outcome.results));
    }
  }
  cancellation.clearRunning();
  if (cancellation.isCancelled()) return std::unexpected(RecognitionError::cancelled());
  if (failure) return std::unexpected(*failure);
  return results;
}

Recognized<VisionResults> VisionGuard::perform(const VisionRequests& requests, const QImage& image,
                                                RecognitionCancellation& cancellation) {
  auto results = performAll({{requests, image, std::nullopt}}, cancellation);
  if (!results) return std::unexpected(results.error());
  return std::move(results->front());
}

Recognized<VisionResults> VisionGuard::perform(const VisionRequests& requests, const QImage& image) {
  RecognitionCancellation never;
  return perform(requests, image, never);
}

bool VisionGuard::hasStalled() {
  std::lock_guard guard(guardState().lock);
  return guardState().hasStalled;
}

std::int64_t VisionGuard::finishedCount() {
  std::lock_guard guard(guardState().lock);
  return guardState().finishedCount;
}

void VisionGuard::markWarm() {
  std::lock_guard guard(guardState().lock);
  guardState().finishedCount = std::max<std::int64_t>(guardState().finishedCount, 1);
}

void VisionGuard::setProgressHandler(std::function<void()> handler) {
  std::lock_guard guard(guardState().handlerLock);
  guardState().progressHandler = std::move(handler);
}

void VisionGuard::setMinimumLimitForTesting(double seconds) {
  std::lock_guard guard(guardState().lock);
  guardState().minimumLimit = seconds;
}

int VisionGuard::idleWorkersForTesting() { return VisionWorkers::shared().idle(); }

void VisionGuard::resetForTesting() {
  std::lock_guard guard(guardState().lock);
  guardState().hasStalled = false;
  guardState().finishedCount = 0;
}

}  // namespace pictavo
