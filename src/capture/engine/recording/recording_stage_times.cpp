#include "capture/engine/recording/recording_stage_times.h"

#include <atomic>

namespace pictavo::RecordingStageTimes {
namespace {

std::array<std::atomic<std::int64_t>, stageCount> stageNanoseconds{};
std::array<std::atomic<std::int64_t>, stageCount> stageCounts{};

}  // namespace

const char* name(Stage stage) {
  switch (stage) {
    case Stage::grab: return "grab";
    case Stage::composition: return "composition";
    case Stage::queueWait: return "queue wait";
    case Stage::conversion: return "conversion";
    case Stage::encode: return "encode";
  }
  return "";
}

void add(Stage stage, std::chrono::steady_clock::duration spent) {
  const auto i = std::size_t(stage);
  stageNanoseconds[i].fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count(),
                                std::memory_order_relaxed);
  stageCounts[i].fetch_add(1, std::memory_order_relaxed);
}

Totals take() {
  Totals totals;
  for (std::size_t i = 0; i < std::size_t(stageCount); ++i) {
    totals.seconds[i] = double(stageNanoseconds[i].exchange(0, std::memory_order_relaxed)) / 1e9;
    totals.counts[i] = stageCounts[i].exchange(0, std::memory_order_relaxed);
  }
  return totals;
}

}  // namespace pictavo::RecordingStageTimes
