// Opening and listing a large history, one search over it, and a save queued behind the leftover sweep.

#include "capture/store/capture_index.h"
#include "capture/store/capture_store.h"
#include "capture/store/document_test_support.h"
#include "history_fixture.h"
#include "platform/dispatch/dispatch_queue.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <unistd.h>

namespace {

using namespace pictavo;

using bench::historyOf;
using bench::BM_ListHistory;

BENCHMARK(BM_ListHistory)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first launch after the index file was deleted: every item read, and the index written again.
void BM_ListHistoryWithoutIndex(benchmark::State& state) {
  const auto& folder = historyOf(int(state.range(0)));
  for (auto _ : state) {
    CaptureStore store(folder, false);
    std::filesystem::remove(store.indexURL());
    auto entries = store.allEntries();
    benchmark::DoNotOptimize(entries);
    if (!entries || entries->size() != std::size_t(state.range(0))) state.SkipWithError("listing failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListHistoryWithoutIndex)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchHistory(benchmark::State& state) {
  CaptureStore store(historyOf(int(state.range(0))), false);
  const auto snapshot = CaptureIndex::Snapshot::make(store.allEntries().value());
  const QString query = QStringLiteral("report INVOICE");
  for (auto _ : state) {
    auto found = CaptureIndex::filter(*snapshot, query);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SearchHistory)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Retention sweeps leftovers at launch and every hour on the queue saves use: a small screenshot saved right then
// waits for the sweep. The time is the save's, from being queued behind the sweep until it is filed.
void BM_SaveQueuedAfterLeftoverSweep(benchmark::State& state) {
  CaptureStore store(historyOf(int(state.range(0))), false);
  const QByteArray png = testsupport::pngBytes(testsupport::coordinateImage(40, 30));
  DispatchQueue queue(QStringLiteral("Orbeni.StoreBench.work"));
  for (auto _ : state) {
    const CaptureDocument document = testsupport::documentOver(png, QSizeF(40, 30));
    std::promise<bool> saved;
    queue.async([&] { store.removeLeftovers(QDateTime::currentDateTimeUtc()); });
    queue.async([&] { saved.set_value(bool(store.performSave(document, store.nextTicket()))); });
    if (!saved.get_future().get()) state.SkipWithError("save failed");
    state.PauseTiming();
    (void)store.delete_(document.id);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SaveQueuedAfterLeftoverSweep)->Arg(20'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
