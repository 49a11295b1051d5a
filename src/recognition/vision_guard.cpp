#include "recognition/vision_guard.h"

#include "platform/log/log.h"
#include "recognition/recognition_cancellation.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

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

// Worker threads that live for the whole process, so each keeps its engine loaded; a hung batch keeps its
// thread for good and new work goes to another.
class VisionWorkers {
 public:
  static VisionWorkers& shared() {
    static auto* workers = new VisionWorkers;
    return *workers;
  }
  void submit(std::function<void()> work) {
    std::unique_lock guard(lock_);
    queue_.push_back(std::move(work));
    if (idle_ == 0) {
      std::thread([this] { loop(); }).detach();
    } else {
      wake_.notify_one();
    }
  }

 private:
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
};

struct Batch {
  std::mutex lock;
  std::condition_variable changed;
  bool done = false;
  Clock::time_point lastTick{};
  std::expected<VisionResults, QString> result;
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

VisionGuard::Outcome VisionGuard::run(const VisionRequests& requests, const QImage& image,
                                      std::optional<double> explicitTimeout, std::shared_ptr<VisionMonitor> monitor) {
  if (!monitor) monitor = std::make_shared<VisionMonitor>();
  auto batch = std::make_shared<Batch>();
  auto lastReport = std::make_shared<std::atomic<std::int64_t>>(0);
  monitor->onTick = [batch, lastReport] {
    {
      std::lock_guard guard(batch->lock);
      batch->lastTick = Clock::now();
    }
    batch->changed.notify_all();
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
    if (now - lastReport->load() >= 2) {
      lastReport->store(now);
      callProgressHandler();
    }
  };
  auto engine = VisionEngine::shared();
  VisionWorkers::shared().submit([batch, engine, requests, image, monitor] {
    auto result = engine->perform(image, requests, *monitor);
    {
      std::lock_guard guard(batch->lock);
      batch->result = std::move(result);
      batch->done = true;
    }
    batch->changed.notify_all();
  });

  std::int64_t finished;
  double minimum;
  {
    std::lock_guard guard(guardState().lock);
    finished = guardState().finishedCount;
    minimum = explicitTimeout ? 0 : guardState().minimumLimit;
  }
  const double seconds = std::max(minimum, limit(image.width(), image.height(), explicitTimeout, finished));
  const auto window = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  const auto renewal = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(std::min(seconds, timeout(image.width(), image.height()))));
  const auto start = Clock::now();
  std::unique_lock guard(batch->lock);
  for (;;) {
    if (batch->done) break;
    // Each tick of the engine gives it a fresh size-based limit from that tick.
    auto deadline = start + window;
    if (batch->lastTick != Clock::time_point{}) deadline = std::max(deadline, batch->lastTick + renewal);
    if (Clock::now() >= deadline) break;
    batch->changed.wait_until(guard, deadline);
  }
  if (batch->done) {
    Outcome outcome;
    if (batch->result) {
      outcome.results = std::move(*batch->result);
    } else {
      outcome.error = batch->result.error();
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
  monitor->onTick = nullptr;
  bool already;
  {
    std::lock_guard state(guardState().lock);
    already = guardState().hasStalled;
    guardState().hasStalled = true;
  }
  if (!already) {
    Log(QStringLiteral("Recognition"))
        .error(QStringLiteral("Text recognition stalled on a %1 × %2 image; text can't be read until Pictavo quits")
                   .arg(image.width())
                   .arg(image.height()));
  }
  Outcome stalled;
  stalled.stalled = true;
  return stalled;
}

Recognized<VisionResults> VisionGuard::perform(const VisionRequests& requests, const QImage& image,
                                                RecognitionCancellation& cancellation) {
  if (hasStalled()) return std::unexpected(RecognitionError::stalled());
  if (cancellation.isCancelled()) return std::unexpected(RecognitionError::cancelled());
  auto monitor = std::make_shared<VisionMonitor>();
  if (!cancellation.setRunning(monitor)) return std::unexpected(RecognitionError::cancelled());
  Outcome outcome = run(requests, image, std::nullopt, monitor);
  cancellation.clearRunning();
  if (cancellation.isCancelled()) return std::unexpected(RecognitionError::cancelled());
  if (outcome.stalled) return std::unexpected(RecognitionError::stalled());
  if (outcome.error) return std::unexpected(RecognitionError::failed(*outcome.error));
  return std::move(outcome.results);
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

void VisionGuard::resetForTesting() {
  std::lock_guard guard(guardState().lock);
  guardState().hasStalled = false;
  guardState().finishedCount = 0;
}

}  // namespace pictavo
