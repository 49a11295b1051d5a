// The main window over a history of 10,000 captures: opening it at Home until its first painted frame, with the
// index cold and warm, and switching Home → History → Home; listing the history alone for comparison.

#include "capture/store/capture_index.h"
#include "capture/store/capture_store.h"
#include "foundation/settings/app_settings.h"
#include "mainwindow/main_window_controller.h"
#include "history_fixture.h"
#include "offscreen_main.h"
#include "paint_watch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace pictavo;
using bench::PaintWatch;

constexpr int historySize = 10'000;

const std::filesystem::path& history() { return bench::historyOf(historySize); }

void waitUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 60'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Shows Home and waits for the history to be listed and the page to paint.
void showHomeAndWait(MainWindowController& main, PaintWatch& watch) {
  watch.paints = 0;
  main.show(MainPage::home);
  waitUntil([&] { return main.index()->isLoaded() && watch.paints > 0; });
  main.select(MainPage::home);  // the tiles, once the index answered
  watch.paints = 0;
  main.window()->update();
  waitUntil([&] { return watch.paints > 0; });
}

// The main window over the history, shown at Home and painted, with a watch on its paints.
struct MainWindowAtHome {
  MainWindowAtHome() {
    main.window()->installEventFilter(&watch);
    showHomeAndWait(main, watch);
  }
  CaptureStore store{history(), false};
  MainWindowController main{store, AppSettings::shared(), history().parent_path() / "Tutorials"};
  PaintWatch watch;
};

using bench::BM_ListHistory;
BENCHMARK(BM_ListHistory)->Arg(historySize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShowMainWindowAtHomeCold(benchmark::State& state) {
  for (auto _ : state) {
    MainWindowAtHome shown;
    state.PauseTiming();
    shown.main.window()->removeEventFilter(&shown.watch);
    shown.main.window()->hide();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShowMainWindowAtHomeCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ShowMainWindowAtHomeWarm(benchmark::State& state) {
  MainWindowAtHome shown;
  for (auto _ : state) {
    state.PauseTiming();
    shown.main.window()->hide();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    showHomeAndWait(shown.main, shown.watch);
  }
}
BENCHMARK(BM_ShowMainWindowAtHomeWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SwitchHomeHistoryHome(benchmark::State& state) {
  MainWindowAtHome shown;
  for (auto _ : state) {
    for (const MainPage page : {MainPage::library, MainPage::home}) {
      shown.watch.paints = 0;
      shown.main.select(page);
      shown.main.window()->update();
      waitUntil([&] { return shown.watch.paints > 0; });
    }
  }
}
BENCHMARK(BM_SwitchHomeHistoryHome)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return pictavo::bench::runOffscreen<QApplication>(argc, argv); }
