// The guide exports of a 200-step guide of 2-megapixel pictures (time, and the peak memory of each in a fresh
// process, the HTML page written as the editor writes it), and opening that guide in its editor: until the first
// step's picture is painted, and how long the interface thread is busy until every row has its picture.
#include "peak_memory.h"
#include "capture/store/capture_document.h"
#include "guides/editor/tutorial_editor_window.h"
#include "guides/editor/tutorial_step_canvas.h"
#include "guides/tutorial_export.h"
#include "offscreen_main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

using namespace pictavo;

constexpr const char* peakMemoryChild = "--export-for-peak-memory";

// 200 steps of a 2000 × 1000 window picture with a few shapes, as recorded on a plain desktop.
const TutorialDocument& largeGuide() {
  static const TutorialDocument guide = [] {
    TutorialDocument made;
    made.title = QStringLiteral("Two hundred steps");
    for (int i = 0; i < TutorialDocument::maxSteps; ++i) {
      QImage picture(2000, 1000, QImage::Format_ARGB32_Premultiplied);
      picture.fill(QColor(246, 246, 246));
      QPainter painter(&picture);
      painter.fillRect(QRect(0, 0, 2000, 52), QColor(230, 232, 236));
      painter.fillRect(QRect(40 + (i % 10) * 120, 120, 260, 44), QColor::fromHsv((i * 37) % 360, 120, 220));
      painter.drawText(QRect(60, 200, 1200, 600), Qt::TextWordWrap, QStringLiteral("Settings page %1").arg(i));
      painter.end();
      TutorialStep step;
      step.sequence = i;
      step.title = QStringLiteral("Click “Option %1”").arg(i);
      step.note = QStringLiteral("Then check the result.");
      step.imagePNG = *CaptureDocument::pngData(picture);
      step.logicalSize = QSizeF(1000, 500);
      step.clickPoint = QPointF(100 + (i % 10) * 60, 300);
      made.steps.push_back(std::move(step));
    }
    return made;
  }();
  return guide;
}

bool runExport(int format, const QString& folder) {
  const TutorialDocument& guide = largeGuide();
  const TutorialExportOptions options;
  const std::filesystem::path base = folder.toStdString();
  switch (format) {
    case 0: return TutorialExport::htmlFile(guide, base / "guide.html", options).has_value();
    case 1: return TutorialExport::markdown(guide, base / "Guide", options).has_value();
    default: return TutorialExport::pdf(guide, base / "guide.pdf", options).has_value();
  }
}

// The child's side: the guide, then one export; prints the peak above what the guide itself holds.
int exportForPeakMemory(int format, const char* folder) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "guides_bench";
  char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  largeGuide();
  const long before = bench::residentPeakKilobytes();
  if (!runExport(format, QString::fromLocal8Bit(folder))) return 1;
  std::printf("%ld %ld\n", bench::residentPeakKilobytes(), bench::residentPeakKilobytes() - before);
  return 0;
}

void BM_Export(benchmark::State& state) {
  QTemporaryDir folder;
  largeGuide();
  for (auto _ : state) {
    if (!runExport(int(state.range(0)), folder.path())) return state.SkipWithError("export failed");
  }
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(),
              {QLatin1String(peakMemoryChild), QString::number(state.range(0)), folder.path()});
  if (!child.waitForFinished(-1) || child.exitCode() != 0) return state.SkipWithError("export in a child failed");
  const QList<QByteArray> peaks = child.readAllStandardOutput().trimmed().split(' ');
  state.counters["peak_MB"] = peaks.value(0).toDouble() / 1024;
  state.counters["export_MB"] = peaks.value(1).toDouble() / 1024;
}
BENCHMARK(BM_Export)->Arg(0)->Arg(1)->Arg(2)->ArgName("html_md_pdf")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_OpenToFirstPaint(benchmark::State& state) {
  const TutorialDocument& guide = largeGuide();
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    TutorialEditorWindow* editor = TutorialEditorWindow::open(guide);
    auto* canvas = editor->findChild<TutorialStepCanvas*>(QStringLiteral("tutorial.canvas"));
    while (canvas->picture().isNull()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    editor->repaint();
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    state.PauseTiming();
    TutorialEditorWindow::hooks().askUnsaved = [](TutorialEditorWindow&) { return TutorialEditorWindow::UnsavedChoice::discard; };
    editor->close();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The interface thread's own work from opening the editor until every row shows its picture: the time spent
// inside the event loop's turns (waits excluded), and the longest single turn.
void BM_OpenInterfaceBusy(benchmark::State& state) {
  const TutorialDocument& guide = largeGuide();
  for (auto _ : state) {
    QElapsedTimer turn;
    turn.start();
    TutorialEditorWindow* editor = TutorialEditorWindow::open(guide);
    double busy = double(turn.nsecsElapsed()) / 1e6, longest = busy;
    auto* list = editor->findChild<QListWidget*>(QStringLiteral("tutorial.steps"));
    const auto allShown = [&] {
      for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->icon().isNull()) return false;
      return true;
    };
    while (!allShown()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      turn.restart();
      QCoreApplication::processEvents();
      const double spent = double(turn.nsecsElapsed()) / 1e6;
      busy += spent;
      longest = std::max(longest, spent);
    }
    state.SetIterationTime(busy / 1e3);
    state.counters["longest_turn_ms"] = longest;
    TutorialEditorWindow::hooks().askUnsaved = [](TutorialEditorWindow&) { return TutorialEditorWindow::UnsavedChoice::discard; };
    editor->close();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_OpenInterfaceBusy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], peakMemoryChild) == 0) return exportForPeakMemory(std::atoi(argv[2]), argv[3]);
  return pictavo::bench::runOffscreen<QApplication>(argc, argv);
}
