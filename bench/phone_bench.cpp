// Phone capture: the recorder fed a phone's screen at 60 fps in real time (how many pictures it writes of those
// offered, and its CPU seconds per recorded second), and one preview tick's decoding of an adb screenshot.
#include "cpu_seconds.h"
#include "offscreen_main.h"
#include "phone/phone_recorder.h"
#include "phone/stills_phone_source.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <thread>

namespace pictavo::bench {
namespace {

QImage phoneFrame(QSize size, int shade) {
  QImage frame(size, QImage::Format_RGB32);
  frame.fill(QColor(20, 30, 60));
  QPainter painter(&frame);
  for (int row = 0; row < 12; ++row) {
    painter.fillRect(QRect(60, 120 + row * 190 + shade % 40, size.width() - 120, 120),
                     QColor::fromHsv((row * 30 + shade) % 360, 170, 220));
  }
  return frame;
}

void BM_RecorderAt60fpsFor20Seconds(benchmark::State& state) {
  const QSize size(1179, 2556);
  std::vector<QImage> frames;
  for (int i = 0; i < 8; ++i) frames.push_back(phoneFrame(size, i * 5));
  for (auto _ : state) {
    QTemporaryDir folder;
    auto recorder = PhoneRecorder::make(folder.filePath(QStringLiteral("phone.mp4")).toStdString(), std::nullopt);
    recorder->start();
    const double cpuBefore = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const MediaTime first = MediaTime::now();
    constexpr int offered = 60 * 20;
    for (int i = 0; i < offered; ++i) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1'000'000 / 60));
      recorder->appendVideo(frames[i % frames.size()],
                            first + MediaTime::nanoseconds(std::int64_t(i) * 1'000'000'000 / 60));
    }
    bool done = false;
    std::optional<RecordingResult> result;
    recorder->finish(RecordingStopReason::of(RecordingStopReason::Kind::user),
                     [&](std::expected<RecordingResult, QString> r) {
                       if (r) result = *r;
                       done = true;
                     });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double cpu = processCpuSeconds() - cpuBefore;
    state.counters["written_of_offered"] = double(recorder->framesWritten()) / offered;
    state.counters["cpu_s_per_recorded_s"] = cpu / 20;
    if (!result) state.SkipWithError("the recorder wrote no movie");
  }
}

void BM_PreviewTickOf1080x2400Screencap(benchmark::State& state) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  phoneFrame(QSize(1080, 2400), 3).save(&buffer, "PNG");
  const QByteArray png = buffer.data();
  for (auto _ : state) {
    const QImage frame = decodePhoneScreenshot(png);
    benchmark::DoNotOptimize(frame.constBits());
  }
  state.counters["png_KB"] = double(png.size()) / 1024;
}

BENCHMARK(BM_RecorderAt60fpsFor20Seconds)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PreviewTickOf1080x2400Screencap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pictavo::bench

int main(int argc, char** argv) { return pictavo::bench::runOffscreen<QGuiApplication>(argc, argv); }
