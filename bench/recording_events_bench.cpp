// The recording's input events on their hot paths: storing pointer samples under the log's lock, handing two
// seconds of input to the journal as one line, building the document of an hour-long recording, and loading
// that document back.

#include "capture/engine/recording/events/recording_event_log.h"
#include "capture/engine/recording/events/recording_events.h"
#include "scratch_file.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

namespace {

using pictavo::MediaTime;
using pictavo::RecordingEventLog;
using pictavo::RecordingEvents;
using pictavo::RecordingInputEvent;

constexpr double samplesPerSecond = 60;

MediaTime sampleTime(long i) { return MediaTime::nanoseconds(1'000'000'000'000 + i * 16'666'667); }

RecordingInputEvent sampleMove(long i) {
  return {RecordingInputEvent::Move{{500 + 300 * std::sin(i * 0.01), 400 + 200 * std::cos(i * 0.013)}}};
}

// A log holding `seconds` of pointer motion with a click every second and a key every five.
void fill(RecordingEventLog& log, long seconds) {
  const long samples = static_cast<long>(seconds * samplesPerSecond);
  for (long i = 0; i < samples; ++i) {
    log.record(sampleMove(i), sampleTime(i));
    if (i % 60 == 0) {
      log.record({RecordingInputEvent::Down{RecordingEvents::MouseButton::left, {500, 400}, 1}}, sampleTime(i));
      log.record({RecordingInputEvent::Up{RecordingEvents::MouseButton::left}}, sampleTime(i + 5));
    }
    if (i % 300 == 0) log.addKey(QStringLiteral("⌘S"), sampleTime(i));
  }
}

pictavo::RecordingTimeline startedTimeline() {
  pictavo::RecordingTimeline timeline;
  timeline.start = sampleTime(0);
  return timeline;
}

void BM_RecordPointerSample(benchmark::State& state) {
  RecordingEventLog log(QRectF(0, 0, 1920, 1080));
  long i = 0;
  for (auto _ : state) log.record(sampleMove(i), sampleTime(i)), ++i;
  state.SetItemsProcessed(i);
}
BENCHMARK(BM_RecordPointerSample);

void BM_JournalLineOfTwoSeconds(benchmark::State& state) {
  RecordingEventLog log(QRectF(0, 0, 1920, 1080));
  long next = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (long end = next + 120; next < end; ++next) log.record(sampleMove(next), sampleTime(next));
    state.ResumeTiming();
    auto line = log.takeChunk().encode();
    bytes += line ? line->size() : 0;
    benchmark::DoNotOptimize(line);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_JournalLineOfTwoSeconds)->Unit(benchmark::kMicrosecond);

void BM_DocumentOfOneHour(benchmark::State& state) {
  RecordingEventLog log(QRectF(0, 0, 1920, 1080));
  fill(log, 3600);
  for (auto _ : state) {
    auto events = log.makeEvents(startedTimeline(), 60, {}, {}, std::nullopt, 3600);
    benchmark::DoNotOptimize(events);
  }
}
BENCHMARK(BM_DocumentOfOneHour)->Unit(benchmark::kMillisecond);

void BM_LoadDocumentOfOneHour(benchmark::State& state) {
  RecordingEventLog log(QRectF(0, 0, 1920, 1080));
  fill(log, 3600);
  const auto path = pictavo::bench::scratchFile("recording-events.json");
  if (!log.makeEvents(startedTimeline(), 60, {}, {}, std::nullopt, 3600).write(path)) {
    state.SkipWithError("cannot write the document");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(RecordingEvents::load(path));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
  std::filesystem::remove(path);
}
BENCHMARK(BM_LoadDocumentOfOneHour)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
