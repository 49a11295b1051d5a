// The assistant's screenshot of the whole screen, 200 times on each kind of X11 desktop (openbox over a bare root,
// with xcompmgr, with picom, and over a published wallpaper), each right after one of the application's own
// windows opened, closed or slid in: History, Settings, an editor, a window closed with Alt+F4, a recording's
// start and its stop with the card that slides into the quick overlay. Reports how many were refused and the
// median and 95th percentile of a capture's time.
// And 200 captures of every kind on a private headless sway as the tests run it (the assistant's screenshot, areas
// and Capture Text through the overlay, the full-screen key), each after one use of the mix the sway test makes;
// besides the refusals it counts the captures that failed otherwise and the pictures that held something of ours.

#include "app/own_windows_mix_wayland.h"
#include "app_desk.h"
#include "platform/testing/test_display.h"
#include "platform/testing/wayland_session.h"
#include "session_timings.h"

#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using Desk = pictavo::bench::AppDesk;
using pictavo::bench::msSince;
using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kCaptures = 200;
constexpr std::uint32_t kAlt = 0xffe9, kF4 = 0xffc1;

Desk& desk() {
  static Desk instance([] {
    pictavo::bench::DeskOptions options;
    options.firstDisplay = 94;
    options.width = kWidth;
    options.height = kHeight;
    // A bare root of one colour, as `xsetroot -solid` leaves it: nothing published beneath our windows.
    options.serverArguments = {QStringLiteral("+extension"), QStringLiteral("Composite"), QStringLiteral("-br")};
    options.homeName = QStringLiteral("pictavo-own-windows-bench");
    options.keptLog = QStringLiteral("own_windows_mix_bench.log");
    options.prepareHome = [](const QString& home, QProcessEnvironment& environment) {
      for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        environment.insert(QString::fromLatin1(variable), home + QLatin1Char('/') + QString::fromLatin1(variable));
      }
      environment.insert(QStringLiteral("HOME"), home);
      QDir().mkpath(home + QStringLiteral("/XDG_CONFIG_HOME/Orbeni"));
      QFile settings(home + QStringLiteral("/XDG_CONFIG_HOME/Orbeni/settings.json"));
      if (settings.open(QIODevice::WriteOnly)) {
        settings.write(R"({"Orbeni.OnboardingCompleted":true,"Orbeni.AllowMCP":true,"Orbeni.AllowMCPRecording":true,)"
                       R"("Orbeni.CopyAfterCapture":false})");
      }
    };
    return options;
  }());
  return instance;
}

enum class Kind { bare, xcompmgr, picom, wallpaper };

// The newest capture's id, for the editor to open.
QString newestCapture() {
  const auto answer = desk().pictavo({QStringLiteral("history"), QStringLiteral("--json")});
  if (!answer) return {};
  const QJsonArray captures = QJsonDocument::fromJson(*answer).object().value(QStringLiteral("captures")).toArray();
  return captures.isEmpty() ? QString() : captures.first().toObject().value(QStringLiteral("id")).toString();
}

// One of our windows opening, closing or sliding, the `step`th of the cycle.
void ourWindowsMove(int step) {
  switch (step % 6) {
    case 0: desk().pictavo({QStringLiteral("open"), QStringLiteral("history")}); break;
    case 1: desk().pictavo({QStringLiteral("open"), QStringLiteral("settings")}); break;
    case 2:
      if (const QString id = newestCapture(); !id.isEmpty())
        desk().pictavo({QStringLiteral("edit"), QStringLiteral("--capture"), id});
      break;
    case 3: desk().chord({kAlt}, kF4); break;
    case 4: desk().pictavo({QStringLiteral("record"), QStringLiteral("start")}); break;
    default: desk().pictavo({QStringLiteral("record"), QStringLiteral("stop")}); break;
  }
}

void BM_ScreenshotsAmidOurWindows(benchmark::State& state, Kind kind) {
  if (pictavo::bench::builtApplication().isEmpty()) return state.SkipWithError("the Pictavo executable is not built");
  if (!desk().ok()) return state.SkipWithError("no X server (xvfb, openbox)");
  QProcess compositor;
  compositor.setProcessEnvironment(desk().environment());
  if (kind == Kind::xcompmgr) compositor.start(QStringLiteral("xcompmgr"), {});
  if (kind == Kind::picom) {
    compositor.start(QStringLiteral("picom"), {QStringLiteral("--backend"), QStringLiteral("xrender"),
                                               QStringLiteral("--config"), QStringLiteral("/dev/null")});
  }
  if (kind == Kind::wallpaper) {
    std::vector<std::uint32_t> stripes(std::size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) stripes[std::size_t(y) * kWidth + x] = (x / 8) % 2 ? 0x287840 : 0x5a78a0;
    desk().publishWallpaper(stripes);
  }
  if (!desk().ensureRunning()) return state.SkipWithError("the application did not start");
  std::vector<double> samples;
  int refused = 0;
  int step = 0;
  for (auto _ : state) {
    ourWindowsMove(step++);
    const auto start = Clock::now();
    const bool taken = desk().pictavo({QStringLiteral("capture"), QStringLiteral("screen")}).has_value();
    samples.push_back(msSince(start));
    state.SetIterationTime(samples.back() / 1000);
    refused += !taken;
  }
  desk().pictavo({QStringLiteral("record"), QStringLiteral("stop")});
  state.counters["refused"] = refused;
  pictavo::bench::report(state, samples);
  if (compositor.state() != QProcess::NotRunning) {
    compositor.terminate();
    if (!compositor.waitForFinished(5000)) compositor.kill();
  }
}

// The sway mix runs in a process of its own (a private /tmp, home and desktop), which says each capture on one line:
// its outcome, its milliseconds and what it was, a tab, and what went wrong.
constexpr const char* kSwayMix = "--sway-mix";

int runSwayMix(int argc, char** argv, int captures) {
  using pictavo::testsupport::MixCapture;
  // The desktop portal writes every screenshot to one fixed file in /tmp.
  std::error_code ignored;
  pictavo::testing::PrivateSystemTemporaryFolder systemTemporary(
      {std::filesystem::read_symlink("/proc/self/exe", ignored), std::filesystem::current_path(ignored)});
  if (!systemTemporary.error().empty()) return std::printf("unready 0 the private /tmp\t%s\n", systemTemporary.error().c_str()), 1;
  const pictavo::testing::TemporaryHome home;
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("XDG_SESSION_TYPE");
  std::string error;
  std::optional<pictavo::testing::WaylandSession> session = pictavo::testing::WaylandSession::start({}, &error);
  if (!session) return std::printf("unready 0 the headless desktop\t%s\n", error.c_str()), 1;
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::setenv("QT_ACCESSIBILITY", "0", 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  ::setenv("OMP_THREAD_LIMIT", "1", 0);
  QGuiApplication app(argc, argv);
  pictavo::testsupport::SwayMixDesk mixDesk;
  if (error = mixDesk.start(); !error.empty()) return std::printf("unready 0 the mix's desktop\t%s\n", error.c_str()), 1;
  const auto say = [](const MixCapture& done) {
    std::string detail = done.detail;
    std::ranges::replace(detail, '\n', ' ');
    const char* outcome = done.outcome == MixCapture::Outcome::taken      ? (detail.empty() ? "taken" : "holding")
                          : done.outcome == MixCapture::Outcome::refused ? "refused"
                                                                         : "failed";
    std::printf("%s %.0f %s\t%s\n", outcome, done.ms, done.what.c_str(), detail.c_str());
    std::fflush(stdout);
  };
  for (int n = 0; n < captures; ++n) say(mixDesk.mix().step(n));
  for (MixCapture done : mixDesk.mix().everyKindOnce()) {
    done.what = "after the mix, " + done.what;
    say(done);
  }
  return 0;
}

void BM_CapturesAmidOurWindowsOnSway(benchmark::State& state) {
  if (pictavo::bench::builtApplication().isEmpty()) return state.SkipWithError("the Pictavo executable is not built");
  QProcess mix;
  mix.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  mix.start(QStringLiteral("/proc/self/exe"), {QString::fromLatin1(kSwayMix), QString::number(kCaptures)});
  std::vector<double> samples;
  int refused = 0, failed = 0, holding = 0, stuck = 0;
  const auto next = [&]() -> std::optional<QString> {
    while (!mix.canReadLine())
      if (!mix.waitForReadyRead(300'000)) return std::nullopt;
    return QString::fromUtf8(mix.readLine()).trimmed();
  };
  const auto count = [&](const QString& line) {
    const QString outcome = line.section(u' ', 0, 0);
    if (outcome != QStringLiteral("taken")) std::fprintf(stderr, "sway mix: %s\n", qPrintable(line));
    refused += outcome == QStringLiteral("refused");
    failed += outcome == QStringLiteral("failed");
    holding += outcome == QStringLiteral("holding");
    return outcome;
  };
  for (auto _ : state) {
    const std::optional<QString> line = next();
    if (!line) return state.SkipWithError("the sway mix stopped answering");
    if (line->startsWith(QStringLiteral("unready"))) return state.SkipWithError(qPrintable(*line));
    samples.push_back(line->section(u' ', 1, 1).toDouble());
    state.SetIterationTime(samples.back() / 1000);
  }
  for (std::optional<QString> line; (line = next());) stuck += count(*line) != QStringLiteral("taken");
  mix.waitForFinished(60'000);
  state.counters["refused"] = refused;
  state.counters["failed_otherwise"] = failed;
  state.counters["holding_ours"] = holding;
  state.counters["stuck_after"] = stuck;
  pictavo::bench::report(state, samples);
}

}  // namespace

BENCHMARK_CAPTURE(BM_ScreenshotsAmidOurWindows, bare_root, Kind::bare)
    ->Iterations(kCaptures)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenshotsAmidOurWindows, xcompmgr, Kind::xcompmgr)
    ->Iterations(kCaptures)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenshotsAmidOurWindows, picom, Kind::picom)
    ->Iterations(kCaptures)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenshotsAmidOurWindows, wallpaper, Kind::wallpaper)
    ->Iterations(kCaptures)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapturesAmidOurWindowsOnSway)->Name("BM_CapturesAmidOurWindows/sway")
    ->Iterations(kCaptures)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kSwayMix) == 0) return runSwayMix(1, argv, std::atoi(argv[2]));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
