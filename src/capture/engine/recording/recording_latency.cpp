#include "capture/engine/recording/recording_latency.h"

#include "platform/log/log.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <time.h>

namespace pictavo::RecordingLatency {
namespace {

struct LatencyRunState {
  std::optional<double> beganAt;
  std::vector<std::pair<std::string, double>> steps;
};

struct LatencyShared {
  std::mutex lock;
  LatencyRunState runs[2];
  std::function<double()> uptime;
};

LatencyShared& latencyShared() {
  static LatencyShared shared;
  return shared;
}

const Log& latencyLog() {
  static const Log log(QStringLiteral("Recording"));
  return log;
}

const char* latencyRunName(Run run) { return run == Run::start ? "start" : "stop"; }

double latencyUptime() {
  {
    auto& s = latencyShared();
    std::lock_guard guard(s.lock);
    if (s.uptime) return s.uptime();
  }
  timespec ts{};
  ::clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void latencySignpost(Run run, std::string_view name) {
  latencyLog().debug(QStringLiteral("signpost %1 %2").arg(QString::fromUtf8(name.data(), qsizetype(name.size())),
                                                          QLatin1StringView(latencyRunName(run))));
}

}  // namespace

void setUptimeSource(std::function<double()> uptime) {
  auto& s = latencyShared();
  std::lock_guard guard(s.lock);
  s.uptime = std::move(uptime);
}

void begin(Run run) {
  const double now = latencyUptime();
  {
    auto& s = latencyShared();
    std::lock_guard guard(s.lock);
    auto& state = s.runs[static_cast<int>(run)];
    state.beganAt = now;
    state.steps.clear();
  }
  latencySignpost(run, "begin");
}

void mark(Run run, std::string_view step) {
  const double now = latencyUptime();
  bool added = false;
  {
    auto& s = latencyShared();
    std::lock_guard guard(s.lock);
    auto& state = s.runs[static_cast<int>(run)];
    if (!state.beganAt) return;
    for (const auto& existing : state.steps) {
      if (existing.first == step) return;
    }
    const double elapsed = now - *state.beganAt;
    if (elapsed < 60) {
      state.steps.emplace_back(std::string(step), elapsed * 1000);
      added = true;
    } else {
      state.beganAt.reset();
    }
  }
  if (added) latencySignpost(run, step);
}

void end(Run run, std::string_view step) {
  mark(run, step);
  std::vector<std::pair<std::string, double>> steps;
  {
    auto& s = latencyShared();
    std::lock_guard guard(s.lock);
    auto& state = s.runs[static_cast<int>(run)];
    if (!state.beganAt) return;
    state.beganAt.reset();
    steps = state.steps;
  }
  QStringList parts;
  for (const auto& [name, ms] : steps) {
    parts << QStringLiteral("%1 %2").arg(QString::fromStdString(name), QString::asprintf("%.1f", ms));
  }
  latencyLog().info(
      QStringLiteral("Recording %1 (ms): %2").arg(QLatin1StringView(latencyRunName(run)), parts.join(QStringLiteral(", "))));
}

void cancel(Run run) {
  auto& s = latencyShared();
  std::lock_guard guard(s.lock);
  s.runs[static_cast<int>(run)].beganAt.reset();
}

}  // namespace pictavo::RecordingLatency
