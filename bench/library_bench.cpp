// The History page over a large history: opening it beside the bare listing of the same folder, the interface
// thread's longest turn while it opens (also for a first listing with one very large capture), one search
// keystroke, and scrolling the grid and the list from top to bottom with thumbnails in the cache. The page's
// measures run twice, on a quiet machine and with half its cores kept busy ("busy:1").

#include "capture/store/capture_index.h"
#include "capture/store/capture_store.h"
#include "capture/store/thumbnail_loader.h"
#include "foundation/settings/app_settings.h"
#include "busy_load.h"
#include "cpu_seconds.h"
#include "history_fixture.h"
#include "library/library_collection_view.h"
#include "library/library_page.h"
#include "library/library_table_view.h"
#include "offscreen_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <thread>

namespace {

using namespace pictavo;
using bench::BM_ListHistory;
using bench::historyOf;
using bench::historyWithLargeEntryOf;
using LVC = LibraryViewController;

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < limit.count()) QApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

double elapsedMs(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

// The interface thread's longest turn, in wall time and the thread's own processor time (the steadier figure on
// a loaded machine).
struct Turns {
  double longest = 0;
  double longestCpu = 0;
  void time(const std::function<void()>& turn) {
    QElapsedTimer timer;
    timer.start();
    const double cpu = bench::threadCpuSeconds();
    turn();
    longest = std::max(longest, elapsedMs(timer));
    longestCpu = std::max(longestCpu, (bench::threadCpuSeconds() - cpu) * 1e3);
  }
  // Turns the event loop until `done`, or until `limit` passed. Between turns the thread sleeps a little, as
  // the application's would wait for events, so that it leaves its core to the workers it waits for.
  void until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer whole;
    whole.start();
    while (!done() && whole.elapsed() < limit.count()) {
      time([] { QApplication::processEvents(); });
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  void report(benchmark::State& state) const {
    state.counters["longest_turn_ms"] = longest;
    state.counters["longest_turn_cpu_ms"] = longestCpu;
  }
};

// The page as the main window makes it. `preloaded`: the index is listed before the page is made, for the
// measures of a page already open.
struct OpenPage {
  explicit OpenPage(const std::filesystem::path& folder, bool preloaded = true)
      : store(folder, false), settings(defaults), index(CaptureIndex::create(store)) {
    if (preloaded) {
      index->entries();
      waitUntil([&] { return index->isLoaded(); }, std::chrono::minutes(2));
    }
    controller = std::make_unique<LibraryViewController>(LVC::Main{store, index, settings, {}, {}});
    page = controller->page();
    page->resize(1200, 820);
    page->show();
    if (preloaded) QApplication::processEvents();
  }
  QTemporaryDir folder;
  UserDefaults defaults{folder.filePath(QStringLiteral("settings.json")).toStdString()};
  CaptureStore store;
  AppSettings settings;
  std::shared_ptr<CaptureIndex> index;
  std::unique_ptr<LibraryViewController> controller;
  LibraryPage* page = nullptr;
};

// One opening of the page over a history of `count` captures, as a user opens it: from the page's making, its
// index not yet listed, until it shows every capture and has painted them. Returns the time, or -1 when the
// captures never showed; `placeholder` is cleared when the page did not say it was loading meanwhile.
double openPage(const std::filesystem::path& folder, int count, Turns& turns, bool& placeholder) {
  QElapsedTimer timer;
  timer.start();
  std::unique_ptr<OpenPage> open;
  turns.time([&] { open = std::make_unique<OpenPage>(folder, false); });
  const auto shown = [&] { return open->page->model().allCount() == count && !open->page->showsEmptyState(); };
  if (!shown() && !open->page->findChild<QWidget*>(QStringLiteral("library.loading"))) placeholder = false;
  turns.until(shown, std::chrono::minutes(2));
  turns.time([&] {
    QImage frame = open->page->grab().toImage();
    benchmark::DoNotOptimize(frame);
  });
  const double ms = elapsedMs(timer);
  return shown() ? ms : -1;
}

// The bare listing of the same folder, for the opening's ratio to it.
double listHistory(const std::filesystem::path& folder) {
  QElapsedTimer timer;
  timer.start();
  CaptureStore store(folder, false);
  auto entries = store.allEntries();
  benchmark::DoNotOptimize(entries);
  return elapsedMs(timer);
}

// The opening beside the bare listing, in turns, and the interface thread's longest turn while it opens.
void BM_OpenHistoryPage(benchmark::State& state) {
  const int count = int(state.range(0));
  const auto& folder = historyOf(count);
  const bench::BusyLoad load(state.range(1) != 0 ? bench::BusyLoad::halfTheCores() : 0);
  double listing = 0, opening = 0;
  Turns turns;
  bool placeholder = true;
  for (auto _ : state) {
    listing += listHistory(folder);
    const double ms = openPage(folder, count, turns, placeholder);
    if (ms < 0) return state.SkipWithError("history not shown");
    opening += ms;
    state.SetIterationTime(ms / 1e3);
  }
  const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["listing_ms"] = listing / n;
  state.counters["open_per_listing"] = listing > 0 ? opening / listing : 0;
  turns.report(state);
  state.counters["loading_shown"] = placeholder ? 1 : 0;
}

// The first listing of a history whose index file is gone, one capture's "metadata.json" 60 MB: the interface
// thread's longest turn from the page's making until it shows every capture.
void BM_FirstListingLongestTurn(benchmark::State& state) {
  const int count = int(state.range(0));
  const auto& folder = historyWithLargeEntryOf(count);
  Turns turns;
  bool placeholder = true;
  for (auto _ : state) {
    std::filesystem::remove(CaptureStore(folder, false).indexURL());
    const double ms = openPage(folder, count + 1, turns, placeholder);
    if (ms < 0) return state.SkipWithError("history not shown");
    state.SetIterationTime(ms / 1e3);
  }
  turns.report(state);
  state.counters["loading_shown"] = placeholder ? 1 : 0;
}

void BM_HistorySearchKeystroke(benchmark::State& state) {
  const int historySize = int(state.range(0));
  OpenPage open(historyOf(historySize));
  const bench::BusyLoad load(state.range(1) != 0 ? bench::BusyLoad::halfTheCores() : 0);
  QLineEdit* field = open.page->searchField();
  bool narrow = true;
  double cpu = 0;
  for (auto _ : state) {
    const std::uint64_t before = open.page->model().searchGeneration();
    const double cpuBefore = bench::threadCpuSeconds();
    field->setText(narrow ? QStringLiteral("invoice") : QString());
    const int wanted = narrow ? historySize / 8 : historySize;
    // Sleeps until the answer is posted, so that the thread's time is its work, not polling.
    QElapsedTimer waited;
    waited.start();
    while (open.page->model().visibleCount() != wanted && waited.elapsed() < 30'000)
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    cpu += bench::threadCpuSeconds() - cpuBefore;
    benchmark::DoNotOptimize(before);
    narrow = !narrow;
  }
  // The interface thread's own work per keystroke.
  state.counters["interface_cpu_ms"] = state.iterations() ? cpu * 1e3 / double(state.iterations()) : 0;
}

// Paint events of the widgets under one, whoever asks for them.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* under) : under_(under) { QApplication::instance()->installEventFilter(this); }
  int viewport = 0;
  int all = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        (watched == under_ || under_->isAncestorOf(static_cast<QWidget*>(watched)))) {
      ++all;
      if (watched == under_) ++viewport;
    }
    return false;
  }

 private:
  QWidget* under_;
};

// Frame times of a scroll from top to bottom, one viewport height per frame.
void scrollAndTime(benchmark::State& state, QAbstractScrollArea* view, QWidget* paintTarget) {
  QScrollBar* bar = view->verticalScrollBar();
  // An unmeasured pass fills the thumbnail cache; the measured pass draws from it.
  for (int value = 0;; value += view->viewport()->height()) {
    bar->setValue(std::min(value, bar->maximum()));
    waitUntil([] { return false; }, std::chrono::milliseconds(15));
    if (value >= bar->maximum()) break;
  }
  bar->setValue(0);
  QApplication::processEvents();
  double total = 0;
  double totalCpu = 0;
  double worstCpu = 0;
  double totalWait = 0;
  double totalGrabbed = 0;
  double worstGrabbed = 0;
  // The slowest frame in wall time, split into the thread's own work, its wait for a core, and the rest
  // (blocked: a lock, a poll, the kernel).
  struct Frame {
    int index = -1;
    double ms = 0, cpuMs = 0, waitMs = 0;
  } worst;
  int frames = 0;
  const PaintCounter paints(paintTarget);
  int late = 0;
  for (auto _ : state) {
    for (int value = 0;; value += view->viewport()->height()) {
      QElapsedTimer timer;
      timer.start();
      const double cpuBefore = bench::threadCpuSeconds();
      const double waitBefore = bench::threadRunDelaySeconds();
      const int paintsBefore = paints.viewport;
      const bool moves = bar->value() != std::min(value, bar->maximum());
      bar->setValue(std::min(value, bar->maximum()));
      QApplication::processEvents();
      // A frame is the scroll step and the window's paint of it, as a user sees it.
      if (moves && paints.viewport == paintsBefore) {
        ++late;
        while (paints.viewport == paintsBefore && timer.elapsed() < 5'000) QApplication::processEvents();
      }
      const double ms = timer.nsecsElapsed() / 1e6;
      const double cpuMs = (bench::threadCpuSeconds() - cpuBefore) * 1e3;
      const double waitMs = (bench::threadRunDelaySeconds() - waitBefore) * 1e3;
      // Then a second, separate render of the viewport, as the earlier runs of this benchmark timed it.
      QImage frame = paintTarget->grab().toImage();
      benchmark::DoNotOptimize(frame);
      const double grabbedMs = timer.nsecsElapsed() / 1e6;
      total += ms;
      totalGrabbed += grabbedMs;
      worstGrabbed = std::max(worstGrabbed, grabbedMs);
      if (ms > worst.ms) worst = {frames, ms, cpuMs, waitMs};
      totalCpu += cpuMs;
      totalWait += waitMs;
      worstCpu = std::max(worstCpu, cpuMs);
      ++frames;
      if (value >= bar->maximum()) break;
    }
  }
  state.counters["mean_frame_ms"] = frames ? total / frames : 0;
  state.counters["worst_frame_ms"] = worst.ms;
  state.counters["frames"] = frames;
  state.counters["mean_frame_cpu_ms"] = frames ? totalCpu / frames : 0;
  state.counters["worst_frame_cpu_ms"] = worstCpu;
  state.counters["mean_frame_wait_ms"] = frames ? totalWait / frames : 0;
  state.counters["frames_painted_late"] = late;
  state.counters["paints_per_frame"] = frames ? double(paints.all) / frames : 0;
  state.counters["slowest_index"] = worst.index;
  state.counters["slowest_cpu_ms"] = worst.cpuMs;
  state.counters["slowest_wait_ms"] = worst.waitMs;
  state.counters["slowest_blocked_ms"] = std::max(0.0, worst.ms - worst.cpuMs - worst.waitMs);
  state.counters["with_grab_mean_ms"] = frames ? totalGrabbed / frames : 0;
  state.counters["with_grab_worst_ms"] = worstGrabbed;
}

void BM_ScrollHistoryGrid(benchmark::State& state) {
  OpenPage open(historyOf(int(state.range(0))));
  const bench::BusyLoad load(state.range(1) != 0 ? bench::BusyLoad::halfTheCores() : 0);
  scrollAndTime(state, open.page->collectionView(), open.page->collectionView()->viewport());
}

void BM_ScrollHistoryList(benchmark::State& state) {
  OpenPage open(historyOf(int(state.range(0))));
  open.page->model().setViewMode(LVC::ViewMode::list);
  QApplication::processEvents();
  const bench::BusyLoad load(state.range(1) != 0 ? bench::BusyLoad::halfTheCores() : 0);
  scrollAndTime(state, open.page->tableView(), open.page->tableView()->viewport());
}

// Resident memory of the process with the history listed on an open page.
void BM_HistoryResidentMemory(benchmark::State& state) {
  OpenPage open(historyOf(int(state.range(0))));
  for (auto _ : state) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) state.SkipWithError("no /proc/self/status");
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("VmRSS:")) state.counters["resident_MB"] = line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
  }
}

BENCHMARK(BM_ListHistory)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each size quiet, then with half the cores busy.
void quietAndBusy(benchmark::internal::Benchmark* b) {
  b->ArgNames({"captures", "busy"});
  for (int size : {10'000, 100'000})
    for (int busy : {0, 1}) b->Args({size, busy});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_OpenHistoryPage)->Apply(quietAndBusy)->Iterations(3)->UseManualTime();
BENCHMARK(BM_FirstListingLongestTurn)->Arg(20'000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
// Before the scrolling, whose tiles and thumbnails the process would keep counting.
BENCHMARK(BM_HistoryResidentMemory)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_HistorySearchKeystroke)->Apply(quietAndBusy)->UseRealTime();
BENCHMARK(BM_ScrollHistoryGrid)->Apply(quietAndBusy)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ScrollHistoryList)->Apply(quietAndBusy)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return pictavo::bench::runOffscreen<QApplication>(argc, argv); }
