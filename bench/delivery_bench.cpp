// The longest the interface thread stands still while a large rendered movie is copied into the drag folder for
// the clipboard or a drop: copied on the interface thread (arg 0), as the quick panel's "Copy Without Sound" once
// did, against the shared hand-out copy (arg 1), which copies on a pool thread. A 2 ms timer on the interface
// thread measures the gaps between its turns.
#include "offscreen_main.h"

#include "capture/delivery/quick_drag.h"
#include "platform/paths/app_paths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace pictavo {
namespace {

constexpr qint64 movieSize = qint64(512) << 20;

const std::filesystem::path& renderedMovie() {
  static const std::filesystem::path file = [] {
    const std::filesystem::path path = AppPaths::caches() / "delivery-bench.mp4";
    std::filesystem::create_directories(path.parent_path());
    QFile out(QString::fromStdString(path.string()));
    out.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < block.size(); ++i) block[i] = char(i * 31);
    for (qint64 written = 0; written < movieSize; written += block.size()) out.write(block);
    return path;
  }();
  return file;
}

void BM_LongestInterfaceStallWhileARenderIsCopied(benchmark::State& state) {
  const bool shared = state.range(0) == 1;
  const auto& movie = renderedMovie();
  const QUuid id = QUuid::createUuid();
  double longest = 0;
  for (auto _ : state) {
    std::atomic<bool> done = false;
    QElapsedTimer sinceTurn;
    double stall = 0;
    QTimer turns;
    turns.setInterval(2);
    QObject::connect(&turns, &QTimer::timeout, [&] {
      stall = std::max(stall, double(sinceTurn.nsecsElapsed()) / 1e6);
      sinceTurn.restart();
    });
    turns.start();
    sinceTurn.start();
    // The render has just answered on the interface thread: the copy starts from there.
    QTimer::singleShot(0, [&] {
      if (shared) {
        QuickDrag::copyDelivered(movie, false, id, QStringLiteral("Recording"), QStringLiteral("mp4"),
                                 [&](std::expected<std::filesystem::path, PlatformError>) { done = true; });
      } else {
        (void)QuickDrag::copyFile(movie, id, QStringLiteral("Recording"), QStringLiteral("mp4"));
        done = true;
      }
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QCoreApplication::processEvents();
    longest = std::max(longest, stall);
    std::error_code ignored;
    std::filesystem::remove_all(QuickDrag::directory(), ignored);
  }
  state.counters["longest_stall_ms"] = longest;
  state.SetBytesProcessed(state.iterations() * movieSize);
}

BENCHMARK(BM_LongestInterfaceStallWhileARenderIsCopied)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("shared")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
}  // namespace pictavo

int main(int argc, char** argv) { return pictavo::bench::runOffscreenInPrivateHome<QGuiApplication>(argc, argv); }
