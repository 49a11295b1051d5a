// Reading rendered interface text, grabs of a terminal and a real xterm in bitmap fonts (cut through a line at the top
// or bottom, with and without its frame's sides, and as a window with its title bar): time, characters and words
// right and junk lines for each image, in this process, through the "--recognize" helper child, and by the
// recogniser's command line (the reference) in the same run; and the history pass over a thousand unscanned captures
// with the interface's worst frame while it runs.
#include "recognition/capture_recognition.h"
#include "recognition/in_process_recognition.h"
#include "recognition/recognition_cancellation.h"
#include "recognition/recognition_helper_child.h"
#include "recognition/recognition_helper_client.h"
#include "recognition/recognition_helper_pool.h"
#include "recognition/recognition_wire.h"
#include "recognition/test_executables.h"
#include "recognition/testing/recognition_images.h"
#include "recognition/testing/xterm_pictures.h"
#include "recognition/vision_guard.h"
#include "platform/testing/source_path.h"
#include "platform/testing/test_display.h"
#include "cpu_seconds.h"
#include "history_fixture.h"
#include "offscreen_main.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>

namespace {

using namespace pictavo;
using namespace std::chrono_literals;

struct Picture {
  QImage image;
  QString truth;
  QStringList page;  // the lines a read line must be part of not to be junk; none for pictures without junk counted
  std::string name;
};

// One interface line per row, 11 to 16 px, at shifting indents: what a screenshot of windows holds.
Picture rendered(QSize size, bool dark) {
  Picture picture{QImage(size, QImage::Format_RGB32), {}};
  picture.image.fill(dark ? QColor(30, 30, 32) : QColor(250, 250, 250));
  QPainter painter(&picture.image);
  painter.setPen(dark ? QColor(230, 230, 230) : QColor(20, 20, 20));
  const QStringList texts = testing::interfaceTexts();
  QStringList drawn;
  int row = 0;
  for (int y = 40; y < size.height() - 20; y += 30, ++row) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11 + row % 6);
    painter.setFont(font);
    const QString text = texts[row % texts.size()];
    painter.drawText(QPoint(40 + (row % 5) * 60, y), text);
    drawn << text;
  }
  picture.truth = drawn.join(QLatin1Char(' '));
  return picture;
}

// As `testing::xtermPictures` grabs them: five areas and the window.
constexpr int xtermPicturesPerFont = 6;
const int xtermPictureCount = int(testing::xtermFonts().size()) * xtermPicturesPerFont;

// The xterm pictures, grabbed once on a private display with a window manager.
const std::vector<Picture>& xtermPictures() {
  static const std::vector<Picture> pictures = [] {
    std::vector<Picture> made;
    std::string error;
    auto display = testing::TestDisplay::start({.windowManager = true}, &error);
    if (!display) return made;
    const char* before = std::getenv("DISPLAY");
    const std::string kept = before ? before : "";
    ::setenv("DISPLAY", display->name().c_str(), 1);
    QFile text(QString::fromStdString(
        (testsupport::sourceFolder(__FILE__).parent_path() / "src" / "recognition" / "testdata" / "xterm-screen.txt").string()));
    const QStringList page = text.open(QIODevice::ReadOnly)
                                 ? QString::fromUtf8(text.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                 : QStringList();
    const QStringList prompted = page + QStringList{testing::xtermPrompt()};
    for (const testing::XtermFont& font : testing::xtermFonts())
      for (testing::XtermPicture& grabbed : testing::xtermPictures(font, page, &error))
        made.push_back({grabbed.image, grabbed.shown.join(QLatin1Char(' ')), prompted, "xterm " + grabbed.what});
    if (before) ::setenv("DISPLAY", kept.c_str(), 1);
    else ::unsetenv("DISPLAY");
    return made;
  }();
  return pictures;
}

const Picture& picture(int which) {
  static std::map<int, Picture> pictures;
  static const char* names[] = {"1920x1080 light", "1920x1080 dark", "3840x2160 light", "3840x2160 dark",
                                "1200x12000 scrolling", "xterm 6x13, first line cut", "xterm 6x13, last line cut"};
  if (which >= 7) {
    static const Picture missing{QImage(), QString(), {}, "xterm did not run"};
    const auto& xterm = xtermPictures();
    return std::size_t(which - 7) < xterm.size() ? xterm[std::size_t(which - 7)] : missing;
  }
  if (!pictures.contains(which)) {
    switch (which) {
      case 0: pictures[which] = rendered({1920, 1080}, false); break;
      case 1: pictures[which] = rendered({1920, 1080}, true); break;
      case 2: pictures[which] = rendered({3840, 2160}, false); break;
      case 3: pictures[which] = rendered({3840, 2160}, true); break;
      case 4: pictures[which] = rendered({1200, 12000}, false); break;
      default: {
        // xterm in its default 6x13 font, a region cut through its first or its last line.
        const auto testdata = testsupport::sourceFolder(__FILE__).parent_path() / "src" / "recognition" / "testdata";
        const testing::TerminalGrab grab = testing::terminalGrab(testdata, testing::terminalFonts().front(), 6, which == 5);
        pictures[which] = {grab.image, grab.shown.join(QLatin1Char(' ')), grab.page, {}};
      }
    }
    pictures[which].name = names[which];
  }
  return pictures[which];
}

// The helper child of the built executable, once its hello told the build to expect.
bool helperReady() {
  static const bool ready = [] {
    auto probe = RecognitionHelper::Helper::start(testing::pictavoExecutable);
    if (!probe) return false;
    std::optional<QString> build;
    for (int i = 0; i < 240 && !build; ++i) {
      (*probe)->waitForArrival(250ms);
      const auto next = (*probe)->next();
      if (const auto* hello = std::get_if<RecognitionMessage>(&next)) build = hello->build;
    }
    (*probe)->end();
    if (!build) return false;
    RecognitionHelper::setBuildForTesting(*build);
    RecognitionHelper::setExecutableForTesting(testing::pictavoExecutable);
    // As a text capture primes it when the overlay opens: a helper with its engines loaded waits in the pool.
    RecognitionCancellation token;
    const auto warmed = RecognitionHelper::recognize(CaptureRecognition::warmPage(rendered({400, 100}, false).image),
                                                     {QStringLiteral("en-US")}, false, token);
    return warmed && *warmed;
  }();
  return ready;
}

// CPU seconds of the children still running (the helpers), read from /proc.
double liveChildrenCpuSeconds() {
  double seconds = 0;
  const double ticks = double(::sysconf(_SC_CLK_TCK));
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    QFile children(QString::fromStdString((task.path() / "children").string()));
    if (!children.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& pid : children.readAll().split(' ')) {
      if (pid.trimmed().isEmpty()) continue;
      QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid.trimmed())));
      if (!stat.open(QIODevice::ReadOnly)) continue;
      // The fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
      const QByteArray line = stat.readAll();
      const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
      if (fields.size() > 12) seconds += (fields[11].toDouble() + fields[12].toDouble()) / ticks;
    }
  }
  return seconds;
}

double cpuSecondsSoFar() { return bench::processCpuSeconds() + bench::childCpuSeconds() + liveChildrenCpuSeconds(); }

// The command line's figures per picture, from its rows, which run first: the other rows report their ratio.
struct PeerFigures {
  double milliseconds = 0;
  double cpuSeconds = 0;
};
std::map<int, PeerFigures>& peerFigures() {
  static std::map<int, PeerFigures> figures;
  return figures;
}

// cpuSeconds: every thread of this process, the ended children (the command line) and the running ones (the
// helpers). vs_command_line and cpu_vs_command_line: the wall time and CPU over the command line's, same run.
void measure(benchmark::State& state, const std::function<QString(const QImage&)>& read, bool isPeer = false) {
  const int which = int(state.range(0));
  const Picture& shown = picture(which);
  state.SetLabel(shown.name);
  if (shown.image.isNull()) return state.SkipWithError(shown.name.c_str());
  qsizetype right = 0, words = 0, junk = 0;
  double cpu = 0, milliseconds = 0;
  for (auto _ : state) {
    const double before = cpuSecondsSoFar();
    QElapsedTimer wall;
    wall.start();
    const QString text = read(shown.image);
    milliseconds = double(wall.nsecsElapsed()) / 1e6;
    state.PauseTiming();
    cpu = cpuSecondsSoFar() - before;
    right = testing::charactersRight(shown.truth, text);
    words = testing::wordsRead({shown.truth}, text);
    junk = testing::junkLines(shown.page, text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)).size();
    state.ResumeTiming();
  }
  state.counters["cpuSeconds"] = cpu;
  state.counters["charactersRight"] = double(right);
  state.counters["characters"] = double(shown.truth.simplified().size());
  state.counters["wordsRead"] = double(words);
  if (!shown.page.isEmpty()) state.counters["junkLines"] = double(junk);
  if (isPeer) {
    peerFigures()[which] = {milliseconds, cpu};
  } else if (const auto peer = peerFigures().find(which); peer != peerFigures().end()) {
    state.counters["vs_command_line"] = milliseconds / peer->second.milliseconds;
    state.counters["cpu_vs_command_line"] = cpu / peer->second.cpuSeconds;
  }
}

// As a text capture's priming leaves them: the engines a screenshot is read on have their models.
void warmEnginesInProcess() {
  static const bool warmed = [] {
    RecognitionCancellation token;
    return bool(CaptureRecognition::recognizeInProcess(CaptureRecognition::warmPage(rendered({400, 100}, false).image),
                                                       {QStringLiteral("en-US")}, false, token));
  }();
  (void)warmed;
}

void InProcess(benchmark::State& state) {
  warmEnginesInProcess();
  measure(state, [](const QImage& image) {
    RecognitionCancellation token;
    const auto result = CaptureRecognition::recognizeInProcess(image, {QStringLiteral("en-US")}, false, token);
    return result ? result->plainText() : QString();
  });
}

void ThroughTheHelper(benchmark::State& state) {
  if (!helperReady()) return state.SkipWithError("Pictavo --recognize sent no hello");
  measure(state, [](const QImage& image) {
    RecognitionCancellation token;
    const auto answer = RecognitionHelper::recognize(image, {QStringLiteral("en-US")}, false, token);
    return answer && *answer ? (*answer)->plainText() : QString();
  });
}

void CommandLine(benchmark::State& state) {
  measure(state, [](const QImage& image) { return testing::commandLineReading(image); }, true);
}

// A history of `count` captures never scanned, each a small window of interface text.
std::unique_ptr<QTemporaryDir> unscannedHistory(int count) {
  auto root = std::make_unique<QTemporaryDir>();
  const std::filesystem::path folder = root->filePath(QStringLiteral("Captures")).toStdString();
  std::filesystem::create_directories(folder);
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    rendered({800, 500}, false).image.save(&buffer, "PNG");
  }
  for (int i = 0; i < count; ++i) {
    CaptureEntry entry;
    entry.title = QStringLiteral("Screenshot %1").arg(i);
    entry.pixelWidth = 800;
    entry.pixelHeight = 500;
    const auto item = bench::writeHistoryEntry(folder, entry, i);
    (void)FileOps::writeAtomically(item / CaptureFiles::image, std::string_view(png.constData(), std::size_t(png.size())));
  }
  return root;
}

// Nanoseconds this thread has waited for a processor while runnable.
double runQueueWait() {
  QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = stat.readAll().split(' ');
  return fields.size() >= 2 ? fields[1].toDouble() : 0;
}

// The pass as the application runs it at launch, without its pause between pages; the interface's frame
// is a 16 ms timer on this (main) thread, and the worst frame the longest wait between two of its ticks.
// worstFrameWaitMs: how much of that frame the main thread was runnable but waiting for a processor (the
// machine's load, not work on the main thread).
void HistoryPass(benchmark::State& state) {
  if (!helperReady()) return state.SkipWithError("Pictavo --recognize sent no hello");
  const int count = int(state.range(0));
  double worstFrame = 0, worstFrameWait = 0;
  std::size_t scanned = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto root = unscannedHistory(count);
    CaptureStore store(std::filesystem::path(root->filePath(QStringLiteral("Captures")).toStdString()));
    QEventLoop loop;
    QElapsedTimer frame;
    QTimer ticks;
    ticks.setInterval(16);
    double waited = runQueueWait();
    QObject::connect(&ticks, &QTimer::timeout, [&] {
      const double length = double(frame.restart()), now = runQueueWait();
      if (length > worstFrame) {
        worstFrame = length;
        worstFrameWait = (now - waited) / 1e6;
      }
      waited = now;
    });
    state.ResumeTiming();
    frame.start();
    ticks.start();
    CaptureRecognition::indexHistory(store, 0ms, [&] { loop.quit(); });
    // Each text is written on this thread, queued before the completion.
    loop.exec();
    state.PauseTiming();
    ticks.stop();
    scanned = std::size_t(count) - store.entriesNeedingRecognition().size();
    state.ResumeTiming();
  }
  state.counters["worstFrameMs"] = worstFrame;
  state.counters["worstFrameWaitMs"] = worstFrameWait;
  state.counters["scanned"] = double(scanned);
  state.counters["pagesSideBySide"] = double(VisionGuard::historyPages());
}

// The command line first: the rows after it report their ratio to it.
BENCHMARK(CommandLine)->DenseRange(0, 6 + xtermPictureCount)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(InProcess)->DenseRange(0, 6 + xtermPictureCount)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ThroughTheHelper)->DenseRange(0, 6 + xtermPictureCount)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(HistoryPass)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return pictavo::bench::runOffscreen<QGuiApplication>(argc, argv); }
