#include "capture/store/step_timeline.h"

#include "platform/log/log.h"

#include <atomic>
#include <chrono>
#include <cstdio>

namespace pictavo {
namespace {

std::atomic<double (*)()> testClock{nullptr};

const Log& captureLog() {
  static const Log log(QStringLiteral("Capture"));
  return log;
}

}  // namespace

double StepTimeline::uptime() {
  if (auto clock = testClock.load()) return clock();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void StepTimeline::setClockForTesting(double (*clock)()) { testClock.store(clock); }

void StepTimeline::begin(std::optional<double> start, const char* step) {
  const double now = uptime();
  {
    std::lock_guard guard(lock_);
    origin_ = start && *start > 0 && *start <= now ? *start : now;
    steps_.clear();
    ++count_;
  }
  mark(step);
}

bool StepTimeline::mark(const char* step) {
  const double now = uptime();
  std::lock_guard guard(lock_);
  if (!origin_) return false;
  for (const Step& s : steps_)
    if (s.name == step) return false;
  const double elapsed = now - *origin_;
  if (elapsed >= limit_) {
    origin_.reset();
    return false;
  }
  steps_.push_back({step, elapsed * 1000});
  return true;
}

void StepTimeline::end() {
  std::lock_guard guard(lock_);
  origin_.reset();
}

bool StepTimeline::isOpen() {
  std::lock_guard guard(lock_);
  return origin_.has_value();
}

std::vector<StepTimeline::Step> StepTimeline::steps() {
  std::lock_guard guard(lock_);
  return steps_;
}

int StepTimeline::count() {
  std::lock_guard guard(lock_);
  return count_;
}

namespace CaptureLatency {

StepTimeline& timeline() {
  static StepTimeline* shortcut = new StepTimeline(5);
  return *shortcut;
}

void begin(std::optional<double> start) {
  timeline().begin(start, "key");
}

void mark(const char* step) {
  if (timeline().mark(step)) captureLog().debug(QStringLiteral("event %1").arg(QLatin1String(step)));
}

void cancel() { timeline().end(); }

void overlayUsable() {
  mark("usable");
  if (!timeline().isOpen()) return;
  QStringList parts;
  for (const StepTimeline::Step& step : timeline().steps())
  {
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.0f", step.ms);
    parts.push_back(QString::fromStdString(step.name) + u' ' + QLatin1String(ms));
  }
  captureLog().info(QStringLiteral("Shortcut to overlay (ms): %1").arg(parts.join(QStringLiteral(", "))));
}

}  // namespace CaptureLatency

namespace DeliveryLatency {

StepTimeline& timeline() {
  static StepTimeline* delivery = new StepTimeline(10);
  return *delivery;
}

void begin(const char* step, std::optional<double> start) {
  const double now = StepTimeline::uptime();
  const bool recent = start && now - *start < 1;
  timeline().begin(recent ? start : std::nullopt, step);
}

void mark(const char* step) { timeline().mark(step); }

void quickPanelShown() {
  timeline().mark("quick");
  timeline().end();
}

}  // namespace DeliveryLatency
}  // namespace pictavo
