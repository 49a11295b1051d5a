// The built application on a private headless Wayland desktop (sway, XWayland, PipeWire, the desktop portal),
// driven from outside as a user there drives it:
// - the Capture Area key sway binds to the command the application shows, pressed with wtype, to the overlay
//   usable (the application's own shortcut-to-overlay line), on a 3840 × 2160 output, beside the desktop's
//   screenshot tool taking the same output;
// - 20 s of a changing 1920 × 1080 picture at 30 and 60 fps recorded through the portal's screen cast, against
//   the desktop's own recorder on the same output: distinct pictures in the movie and CPU seconds per second.
// Each timing row reports the median and 95th percentile of its runs.

#include "app/built_application.h"
#include "app/shortcut_command.h"
#include "app/single_instance.h"
#include "capture/engine/recording/portal_recording_source.h"
#include "capture/engine/recording/recording_writer.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/testing/other_x_client.h"
#include "platform/testing/test_display.h"
#include "platform/testing/wayland_session.h"
#include "platform/wayland/portal_bus.h"
#include "platform/wayland/portal_display_server.h"
#include "platform/wayland/portal_screen_cast.h"
#include "application_log.h"
#include "cpu_seconds.h"
#include "movie_frames.h"
#include "session_timings.h"
#include "scratch_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace pictavo;
using bench::childCpuSeconds;
using bench::distinctFrames;
using bench::msSince;
using bench::processCpuSeconds;
using bench::report;
using bench::writtenFrames;
using testsupport::builtApplication;
using testsupport::runTool;
using testsupport::ToolRun;
using testsupport::wtypePresses;
using Clock = std::chrono::steady_clock;
constexpr int kRuns = 10;
constexpr int kWidth = 3840, kHeight = 2160;
constexpr int kRecordWidth = 1920, kRecordHeight = 1080;
const QString kOutput = QStringLiteral("HEADLESS-1");

// The temporary folder outside the private home, where the application's log outlives the run.
QString& keptLogFolder() {
  static QString folder;
  return folder;
}

// Set by main() once the desktop runs.
std::optional<testing::WaylandSession>& desktop() {
  static std::optional<testing::WaylandSession> instance;
  return instance;
}

// The application as the desktop's autostart runs it, logging to a file.
class Application {
 public:
  ~Application() { quit(); }
  bool launch() {
    quit();
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PICTAVO_LOG_STDERR"), QStringLiteral("1"));
    process_->setProcessEnvironment(environment);
    log_.restart(QDir::tempPath() + QStringLiteral("/wayland_session_bench-application.log"));
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setStandardOutputFile(log_.file());
    process_->start(builtApplication(), {QStringLiteral("--autostart")});
    if (!process_->waitForStarted(30'000)) return false;
    QElapsedTimer waited;
    waited.start();
    while (!std::filesystem::exists(SingleInstance::socketPath())) {
      if (waited.elapsed() > 30'000 || process_->state() != QProcess::Running) return false;
      QThread::msleep(50);
    }
    // The launch warms the overlay a moment after it registers.
    QThread::msleep(3000);
    return true;
  }
  bool running() const { return process_ && process_->state() == QProcess::Running; }
  void quit() {
    if (!process_) return;
    process_->terminate();
    if (!process_->waitForFinished(10'000)) process_->kill();
    process_->waitForFinished(5'000);
    process_.reset();
    // Kept beside the benchmark's output, for a failed step.
    const QString kept = keptLogFolder() + QStringLiteral("/wayland_session_bench.log");
    QFile::remove(kept);
    QFile::copy(log_.file(), kept);
  }
  // The application's own figure for the last session: "usable" in its shortcut-to-overlay line.
  std::optional<double> loggedUsable(std::chrono::milliseconds limit = std::chrono::milliseconds(10'000)) {
    return log_.usable(limit);
  }

 private:
  std::unique_ptr<QProcess> process_;
  bench::ApplicationLog log_;
};

Application& application() {
  static Application instance;
  return instance;
}

bool ready(benchmark::State& state) {
  if (!desktop()) {
    state.SkipWithError("no headless Wayland desktop (sway, the desktop portal; see the message above)");
    return false;
  }
  return true;
}

// Sway's key for Capture Area, bound to the command the application shows for it; none when it cannot be.
std::optional<QString> bindCaptureArea() {
  const std::optional<KeyCombo> keys = defaultShortcut(AppAction::captureArea);
  if (!keys) return std::nullopt;
  const std::optional<QString> line = ShortcutCommand::bindsym(*keys, AppAction::captureArea, builtApplication());
  if (!line || !runTool(QStringLiteral("swaymsg"), {*line}).ok) return std::nullopt;
  return line->section(u' ', 1, 1);
}

// The key press (wtype starting) to the overlay usable, seen from outside by its log line, and the application's
// own figure (from the command reaching the running instance). The first session is thrown away: it is the
// one that pays for what the warm-up left out.
void BM_AreaShortcutToOverlay(benchmark::State& state) {
  if (!ready(state)) return;
  if (builtApplication().isEmpty()) return state.SkipWithError("the Pictavo executable is not built");
  if (!runTool(QStringLiteral("swaymsg"), {QStringLiteral("output %1 resolution %2x%3").arg(kOutput).arg(kWidth).arg(kHeight)}).ok)
    return state.SkipWithError("sway did not take the output size");
  if (!application().running() && !application().launch()) return state.SkipWithError("the application did not start");
  const std::optional<QString> keys = bindCaptureArea();
  if (!keys) return state.SkipWithError("sway did not bind the Capture Area command");
  const QStringList press = wtypePresses(*keys);
  // The overlay holds XWayland's keyboard while it shows; another X client's probe grab says when it is gone.
  testing::OtherXClient xwayland;
  int escapesMissed = 0;
  const auto closeOverlay = [&] {
    runTool(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Escape")});
    for (int i = 0; i < 20; ++i, QThread::msleep(50)) {
      if (xwayland.canGrabKeyboard()) return;
    }
    // Under sway the desktop's Escape often never reaches the overlay, an unmanaged XWayland window: close it
    // from inside XWayland instead, to go on measuring, and count the miss.
    ++escapesMissed;
    runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    for (int i = 0; i < 40 && !xwayland.canGrabKeyboard(); ++i) QThread::msleep(50);
  };
  const auto session = [&]() -> std::optional<std::pair<double, double>> {
    const auto start = Clock::now();
    if (!runTool(QStringLiteral("wtype"), press).ok) return std::nullopt;
    const std::optional<double> usable = application().loggedUsable();
    const double seen = msSince(start);
    QThread::msleep(300);
    closeOverlay();
    QThread::msleep(500);
    if (!usable) return std::nullopt;
    return std::pair{seen, *usable};
  };
  // The first launch shows the notice with the commands to bind; it is not what is measured.
  runTool(QStringLiteral("swaymsg"), {QStringLiteral("[title=\"sway\"] kill")});
  QThread::msleep(500);
  session();
  escapesMissed = 0;
  std::vector<double> seen, logged;
  for (auto _ : state) {
    const auto times = session();
    if (!times) return state.SkipWithError("no usable overlay (the application's log: wayland_session_bench.log in the temporary folder)");
    seen.push_back(times->first);
    logged.push_back(times->second);
    state.SetIterationTime(times->first / 1000);
  }
  state.counters["escape_not_delivered"] = escapesMissed;
  report(state, seen, "keypress_to_usable_");
  report(state, logged, "logged_usable_");
}

// The desktop's screenshot tool alone, taking the same output to a file: PNG (its default) and PPM (no
// compression, nearer to what a grab for an overlay costs).
void BM_GrimSameOutput(benchmark::State& state) {
  if (!ready(state)) return;
  if (!runTool(QStringLiteral("swaymsg"), {QStringLiteral("output %1 resolution %2x%3").arg(kOutput).arg(kWidth).arg(kHeight)}).ok)
    return state.SkipWithError("sway did not take the output size");
  const bool png = state.range(0) == 0;
  const QString file = QDir::tempPath() + (png ? QStringLiteral("/grim-bench.png") : QStringLiteral("/grim-bench.ppm"));
  QStringList arguments{QStringLiteral("-o"), kOutput};
  if (!png) arguments << QStringLiteral("-t") << QStringLiteral("ppm");
  arguments << file;
  std::vector<double> samples;
  for (auto _ : state) {
    const auto start = Clock::now();
    const ToolRun run = runTool(QStringLiteral("grim"), arguments);
    if (!run.ok) return state.SkipWithError(("grim failed: " + run.output.toStdString()).c_str());
    samples.push_back(msSince(start));
    state.SetIterationTime(samples.back() / 1000);
  }
  state.SetLabel(png ? "png" : "ppm");
  QFile::remove(file);
  report(state, samples);
}

// Seconds of each recording: PICTAVO_BENCH_SECONDS, 20 by default.
int recordedSeconds() {
  const char* text = std::getenv("PICTAVO_BENCH_SECONDS");
  const int seconds = text ? std::atoi(text) : 20;
  return seconds > 0 ? seconds : 20;
}

// A full-output window on a 1920 × 1080 output showing a test picture that changes with every frame at `fps`,
// through XWayland.
class ChangingPicture {
 public:
  explicit ChangingPicture(int fps) {
    if (!runTool(QStringLiteral("swaymsg"),
                 {QStringLiteral("output %1 resolution %2x%3").arg(kOutput).arg(kRecordWidth).arg(kRecordHeight)}).ok)
      return;
    player_.start(QStringLiteral("ffplay"),
                  {"-loglevel", "error", "-an", "-fs", "-window_title", "pictavo-bench-picture", "-f", "lavfi",
                   QStringLiteral("testsrc2=size=%1x%2:rate=%3").arg(kRecordWidth).arg(kRecordHeight).arg(fps)});
    if (!player_.waitForStarted(10'000)) return;
    // Mapped, made full screen and running.
    QThread::msleep(3000);
    usable_ = player_.state() == QProcess::Running;
  }
  ~ChangingPicture() {
    player_.kill();
    player_.waitForFinished(5'000);
  }
  bool usable() const { return usable_; }

 private:
  QProcess player_;
  bool usable_ = false;
};

// Ours: the portal's screen cast of the output through the recording source, the movie writer on a serial
// queue, as the recording engine drives them.
void BM_RecordingPortal(benchmark::State& state) {
  if (!ready(state)) return;
  application().quit();
  const int fps = int(state.range(0));
  const int seconds = recordedSeconds();
  ChangingPicture picture(fps);
  if (!picture.usable()) return state.SkipWithError("ffplay did not show the changing picture");
  wayland::PortalDisplayServer server(wayland::PortalBus::session());
  const auto monitors = server.monitors();
  if (monitors.empty()) return state.SkipWithError("no screen");
  RecordingOptions options;
  options.framesPerSecond = fps;
  options.showsCursor = options.showsClicks = options.showsKeystrokes = false;
  options.recordsSystemAudio = false;
  const QSize size(kRecordWidth, kRecordHeight);
  const auto url = pictavo::bench::scratchFile("portal-recording.mp4");
  bench::RecordedFrames recorded;
  for (auto _ : state) {
    DispatchQueue queue(QStringLiteral("Orbeni.ScreenRecorder.samples"));
    auto created = RecordingWriter::create(url, options, false, false, false, false, size);
    if (!created) return state.SkipWithError("the movie writer did not start");
    std::shared_ptr<RecordingWriter> writer = std::move(*created);
    PortalRecordingSource source(std::make_shared<wayland::PortalScreenCast>(wayland::PortalBus::session(),
                                                                            UserDefaults::standard()),
                                 &server);
    RecordingCaptureRequest request;
    request.displayID = monitors.front().id;
    request.sourceRect = QRectF(QPointF(0, 0), QSizeF(size));
    request.pixelSize = size;
    request.options = options;
    std::atomic<bool> answered = false;
    std::optional<ScreenRecorderError> refused;
    std::atomic<bool> failed = false;
    const double before = processCpuSeconds();
    source.start(
        request, &queue, [writer](const RecordingSample& s) { writer->deliver(s); },
        [&](const ScreenRecorderError&) { failed = true; },
        [&](std::optional<ScreenRecorderError> error) {
          refused = std::move(error);
          answered = true;
        });
    QElapsedTimer waited;
    waited.start();
    while (!answered && waited.elapsed() < 60'000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (!answered || refused) {
      const std::string why = answered ? refused->message().toStdString() : std::string("no answer within a minute");
      std::fprintf(stderr, "The desktop portal refused the screen cast (%s): no figures of ours.%s\n", why.c_str(),
                   std::filesystem::exists("/dev/dri")
                       ? ""
                       : " Its wlroots backend casts only where the compositor can offer DMA-BUF frames, which needs "
                         "a render node (/dev/dri), and this machine has none.");
      source.stop();
      return state.SkipWithError(("the desktop portal refused the screen cast: " + why).c_str());
    }
    QElapsedTimer recording;
    recording.start();
    while (recording.elapsed() < seconds * 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    source.stop();
    queue.sync([&] {
      writer->finish(MediaTime::now(), [&](auto result) {
        if (result) recorded.written += result->frameCount;
      });
    });
    recorded.cpuSeconds += processCpuSeconds() - before;
    if (failed) return state.SkipWithError("the screen cast ended during the recording");
    recorded.distinct += distinctFrames(url);
  }
  std::filesystem::remove(url);
  recorded.report(state, fps, seconds);
}

// The reference: the desktop's own recorder (wlroots screen copy) of the same output into H.264 with the preset
// our writer picks for 1080p. It records when the screen changes, so its frame rate follows the picture's.
void BM_WfRecorderReference(benchmark::State& state) {
  if (!ready(state)) return;
  application().quit();
  const int fps = int(state.range(0));
  const int seconds = recordedSeconds();
  ChangingPicture picture(fps);
  if (!picture.usable()) return state.SkipWithError("ffplay did not show the changing picture");
  const auto url = pictavo::bench::scratchFile("wf-recorder.mp4");
  bench::RecordedFrames recorded;
  for (auto _ : state) {
    std::filesystem::remove(url);
    const double before = childCpuSeconds();
    QProcess recorder;
    recorder.setProcessChannelMode(QProcess::MergedChannels);
    recorder.start(QStringLiteral("wf-recorder"),
                   {"-o", kOutput, "-c", "libx264", "-p", "preset=veryfast", "-x", "yuv420p", "-f",
                    QString::fromStdString(url.string())});
    if (!recorder.waitForStarted(10'000)) return state.SkipWithError("wf-recorder did not start");
    QThread::sleep(seconds);
    ::kill(pid_t(recorder.processId()), SIGINT);
    if (!recorder.waitForFinished(60'000)) {
      recorder.kill();
      recorder.waitForFinished(5'000);
      return state.SkipWithError("wf-recorder did not stop");
    }
    recorded.cpuSeconds += childCpuSeconds() - before;
    if (!std::filesystem::exists(url))
      return state.SkipWithError(("wf-recorder wrote nothing: " + recorder.readAll().toStdString()).c_str());
    recorded.written += writtenFrames(url);
    recorded.distinct += distinctFrames(url);
  }
  std::filesystem::remove(url);
  recorded.report(state, fps, seconds);
}

}  // namespace

BENCHMARK(BM_AreaShortcutToOverlay)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrimSameOutput)->Arg(0)->Arg(1)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordingPortal)->Arg(30)->Arg(60)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_WfRecorderReference)->Arg(30)->Arg(60)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  keptLogFolder() = QDir::tempPath();
  // Run from a desktop, the benchmark still sees only the desktop it starts.
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("XDG_SESSION_TYPE");
  // A private home and desktop for the application and its settings; gone when the run ends.
  testing::TemporaryHome home;
  std::string error;
  if (auto started = testing::WaylandSession::start({kWidth, kHeight}, &error)) {
    desktop().emplace(std::move(*started));
  } else {
    std::fprintf(stderr, "headless Wayland desktop: %s\n", error.c_str());
  }
  // The benchmark's own screens come through XWayland, as the application's do.
  ::setenv("QT_QPA_PLATFORM", desktop() ? "xcb" : "offscreen", 1);
  ::setenv("QT_ACCESSIBILITY", "0", 1);
  {
    QGuiApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    application().quit();
  }
  benchmark::Shutdown();
  desktop().reset();
  return 0;
}
