// The road of one screenshot in the built application on a 3840 × 2160 private display with a window
// manager, driven from outside with XTest: the area shortcut to the overlay (mapped, seen from outside, and
// usable, as the application logs it), cold after launch and warm; the full-screen shortcut to the
// clipboard, and with lossless compression of copies on, to its optimised PNG; Return to the clipboard for a
// 1600 × 900 area; two common screenshot tools' whole screen to the clipboard, timed the same way (flameshot
// through its daemon on the same display); and the end of the application on SIGTERM, after a launch and after
// a capture of a page of text. Each reports the median and 95th percentile of its runs.

#include "app_desk.h"
#include "session_timings.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace {

using pictavo::bench::msSince;
using pictavo::bench::report;
using Clock = std::chrono::steady_clock;
constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
constexpr int kRuns = 20;
constexpr std::uint32_t kAlt = 0xffe9, kControl = 0xffe3, kZ = 0x007a, kReturn = 0xff0d, kEscape = 0xff1b;

using Desk = pictavo::bench::AppDesk;
using pictavo::bench::builtApplication;

// A private X server with openbox and a private home, behind the application a background setter's wallpaper:
// without one, a grab over bare desktop refuses rather than show the application's own quick panel.
Desk& desk() {
  static Desk instance([] {
    pictavo::bench::DeskOptions options;
    options.firstDisplay = 90;
    options.width = kWidth;
    options.height = kHeight;
    options.serverArguments = {QStringLiteral("+extension"), QStringLiteral("Composite")};
    options.homeName = QStringLiteral("pictavo-bench");
    options.keptLog = QStringLiteral("screenshot_session_bench.log");
    options.prepareHome = [](const QString& home, QProcessEnvironment& environment) {
      for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        environment.insert(QString::fromLatin1(variable), home + QLatin1Char('/') + QString::fromLatin1(variable));
      }
      environment.insert(QStringLiteral("HOME"), home);
    };
    options.wallpaper = {{0, 0, kWidth, kHeight, 0x285a8c}};
    options.waitLimit = std::chrono::milliseconds(10000);
    return options;
  }());
  return instance;
}

bool ready(benchmark::State& state) {
  if (builtApplication().isEmpty()) {
    state.SkipWithError("the Pictavo executable is not built");
    return false;
  }
  if (!desk().ok()) {
    state.SkipWithError("no X server (xvfb, openbox)");
    return false;
  }
  return true;
}

// What lies on the desktop under a full-screen copy: what the lossless optimiser meets.
enum class Wallpaper { flat, terminal, photo };

// Terminal text as a user's screen shows it: antialiased listings in a few colours on a dark background.
QImage terminalPicture() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(QColor(0x1e1e2e));
  QPainter painter(&image);
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(22);
  painter.setFont(font);
  std::mt19937 random(5);
  const QColor colours[] = {QColor(0xcdd6f4), QColor(0xa6e3a1), QColor(0x89b4fa), QColor(0xf9e2af)};
  const char* kinds[] = {"so.6", "txt", "png", "conf", "md"};
  const int lineHeight = 26;
  for (int column = 0; column < 2; ++column) {
    for (int y = lineHeight; y < kHeight; y += lineHeight) {
      const bool folder = random() % 5 == 0;
      const QString line = QStringLiteral("%1  1 user user %2 Dec %3 %4:%5 %6_%7.%8")
                               .arg(QLatin1String(folder ? "drwxr-xr-x" : "-rw-r--r--"))
                               .arg(int(random() % 9'000'000), 8)
                               .arg(int(1 + random() % 31), 2)
                               .arg(int(random() % 24), 2, 10, QLatin1Char('0'))
                               .arg(int(random() % 60), 2, 10, QLatin1Char('0'))
                               .arg(QLatin1String(folder ? "folder" : "file"))
                               .arg(int(random() % 10'000), 4, 10, QLatin1Char('0'))
                               .arg(QLatin1String(kinds[random() % std::size(kinds)]));
      painter.setPen(colours[folder ? 2 : random() % 3 == 0 ? 1 : 0]);
      painter.drawText(12 + column * kWidth / 2, y, line);
    }
  }
  return image;
}

// A photo: soft shapes of many colours under a fine grain.
QImage photoPicture() {
  std::mt19937 random(9);
  QImage coarse(48, 27, QImage::Format_RGB32);
  for (int y = 0; y < coarse.height(); ++y)
    for (int x = 0; x < coarse.width(); ++x) coarse.setPixel(x, y, qRgb(int(random() % 256), int(random() % 256), int(random() % 256)));
  QImage image = coarse.scaled(480, 270, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_RGB32);
  std::uniform_int_distribution<int> grain(-6, 6);
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < kWidth; ++x) {
      const int g = grain(random);
      row[x] = qRgb(std::clamp(qRed(row[x]) + g, 0, 255), std::clamp(qGreen(row[x]) + g, 0, 255),
                    std::clamp(qBlue(row[x]) + g, 0, 255));
    }
  }
  return image;
}

// Puts `wallpaper` on the desk unless it is there already.
void show(Wallpaper wallpaper) {
  static Wallpaper shown = Wallpaper::flat;
  if (wallpaper == shown) return;
  QImage image = wallpaper == Wallpaper::terminal ? terminalPicture()
                 : wallpaper == Wallpaper::photo  ? photoPicture()
                                                  : QImage(kWidth, kHeight, QImage::Format_RGB32);
  if (wallpaper == Wallpaper::flat) image.fill(QColor(0x285a8c));
  std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) std::memcpy(&pixels[std::size_t(y) * kWidth], image.constScanLine(y), kWidth * 4);
  desk().publishWallpaper(pixels);
  shown = wallpaper;
}

// One area session: the shortcut until the overlay is mapped; the logged usable time; closed again.
std::optional<std::pair<double, double>> overlaySession(Desk& d) {
  d.drainEvents();
  const auto start = Clock::now();
  d.chord({kAlt}, kZ);
  if (!d.waitFor(Desk::Seen::overlayMapped)) return std::nullopt;
  const double mapped = msSince(start);
  const std::optional<double> usable = d.loggedUsable();
  d.chord({}, kEscape);
  d.waitFor(Desk::Seen::overlayUnmapped);
  QThread::msleep(200);
  if (!usable) return std::nullopt;
  return std::pair{mapped, *usable};
}

// Cold starts the application before every session; warm starts it once and throws the first session away.
void measureOverlay(benchmark::State& state, bool cold) {
  if (!ready(state)) return;
  if (!cold) {
    if (!desk().launch()) return state.SkipWithError("the application did not start");
    overlaySession(desk());
  }
  std::vector<double> mapped, usable;
  for (auto _ : state) {
    if (cold && !desk().launch()) return state.SkipWithError("the application did not start");
    const auto times = overlaySession(desk());
    if (!times) return state.SkipWithError("no usable overlay");
    mapped.push_back(times->first);
    usable.push_back(times->second);
    state.SetIterationTime(times->first / 1000);
  }
  report(state, mapped, "mapped_");
  report(state, usable, "usable_");
}

void BM_AreaShortcutToOverlayCold(benchmark::State& state) { measureOverlay(state, true); }
void BM_AreaShortcutToOverlayWarm(benchmark::State& state) { measureOverlay(state, false); }

// The peer's median and 95th percentile from its row, run just before ours.
struct PeerTimes {
  double median = 0;
  double p95 = 0;
};
// flameshot's times over each wallpaper.
std::optional<PeerTimes>& flameshotTimes(Wallpaper wallpaper = Wallpaper::flat) {
  static std::map<Wallpaper, std::optional<PeerTimes>> times;
  return times[wallpaper];
}

PeerTimes medianAndP95(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const auto at = [&](double q) { return samples[std::min(samples.size() - 1, std::size_t(q * samples.size()))]; };
  return {at(0.5), at(0.95)};
}

// flameshot's daemon on the bench's display, on a session bus of its own (its command line reaches the daemon
// over the bus), with its own settings folder.
class FlameshotDaemon {
 public:
  explicit FlameshotDaemon(const QProcessEnvironment& base) : environment_(base) {
    bus_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                               QStringLiteral("--print-address=1")});
    if (!bus_.waitForReadyRead(10000)) return;
    const QString address = QString::fromUtf8(bus_.readLine()).trimmed();
    if (address.isEmpty()) return;
    environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    daemon_.setProcessEnvironment(environment_);
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    daemon_.setStandardOutputFile(QProcess::nullDevice());
    daemon_.start(QStringLiteral("flameshot"), {});
    if (!daemon_.waitForStarted(10000)) return;
    // Its bus name stands once the daemon is up.
    for (int i = 0; i < 100 && !started_; ++i) {
      QProcess ask;
      ask.setProcessEnvironment(environment_);
      ask.start(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                              QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/"),
                                              QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                                              QStringLiteral("string:org.flameshot.Flameshot")});
      ask.waitForFinished(5000);
      started_ = ask.readAllStandardOutput().contains("true");
      if (!started_) QThread::msleep(100);
    }
  }
  ~FlameshotDaemon() {
    for (QProcess* p : {&daemon_, &bus_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(5000)) p->kill();
      p->waitForFinished();
    }
  }
  bool ok() const { return started_; }
  const QProcessEnvironment& environment() const { return environment_; }

 private:
  QProcessEnvironment environment_;
  QProcess bus_;
  QProcess daemon_;
  bool started_ = false;
};

// The peer the full-screen copy is measured against: flameshot's whole screen to the clipboard through its
// running daemon, timed to the clipboard's new owner as ours is. Runs before our rows over the same wallpaper,
// which report their ratios.
void BM_FlameshotFullScreenToClipboard(benchmark::State& state, Wallpaper wallpaper) {
  if (!desk().ok()) return state.SkipWithError("no X server");
  show(wallpaper);
  if (QStandardPaths::findExecutable(QStringLiteral("flameshot")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
    return state.SkipWithError("flameshot (or dbus-daemon) is not installed: no peer row, no vs_flameshot ratios");
  }
  FlameshotDaemon daemon(desk().environment());
  if (!daemon.ok()) return state.SkipWithError("flameshot's daemon did not start");
  auto once = [&]() -> std::optional<double> {
    desk().takeClipboard();
    QProcess command;
    command.setProcessEnvironment(daemon.environment());
    const auto start = Clock::now();
    command.start(QStringLiteral("flameshot"), {QStringLiteral("full"), QStringLiteral("-c")});
    const bool owned = desk().waitFor(Desk::Seen::clipboardOwner, std::chrono::milliseconds(60000));
    const double ms = msSince(start);
    command.waitForFinished(60000);
    if (!owned) return std::nullopt;
    return ms;
  };
  // The daemon's first capture loads what later ones keep: thrown away, as our warm row's first session is.
  if (!once()) return state.SkipWithError("flameshot did not reach the clipboard");
  std::vector<double> samples;
  for (auto _ : state) {
    const std::optional<double> ms = once();
    if (!ms) return state.SkipWithError("flameshot did not reach the clipboard");
    samples.push_back(*ms);
    state.SetIterationTime(*ms / 1000);
    QThread::msleep(300);
  }
  report(state, samples);
  flameshotTimes(wallpaper) = medianAndP95(samples);
}

void BM_FullScreenShortcutToClipboard(benchmark::State& state) {
  if (!ready(state)) return;
  show(Wallpaper::flat);
  if (!desk().ensureRunning()) return state.SkipWithError("the application did not start");
  std::vector<double> samples;
  for (auto _ : state) {
    desk().takeClipboard();
    const auto start = Clock::now();
    desk().chord({kControl, kAlt}, kZ);
    if (!desk().waitFor(Desk::Seen::clipboardOwner, std::chrono::milliseconds(60000))) {
      return state.SkipWithError("the clipboard did not change");
    }
    samples.push_back(msSince(start));
    state.SetIterationTime(samples.back() / 1000);
    QThread::msleep(300);
  }
  report(state, samples);
  // Against flameshot's row of this run: below 1 reaches the clipboard sooner.
  if (const auto& peer = flameshotTimes(); peer && !samples.empty()) {
    const PeerTimes ours = medianAndP95(samples);
    state.counters["vs_flameshot_median"] = ours.median / peer->median;
    state.counters["vs_flameshot_p95"] = ours.p95 / peer->p95;
  }
}

// Sets (or, with no value, removes) one setting in the desk's settings store; the application reads it at launch.
void storeSetting(const QString& key, const std::optional<QJsonValue>& value) {
  const QString folder = desk().home() + QStringLiteral("/XDG_CONFIG_HOME/Orbeni");
  QDir().mkpath(folder);
  QFile file(folder + QStringLiteral("/settings.json"));
  QJsonObject settings;
  if (file.open(QIODevice::ReadOnly)) settings = QJsonDocument::fromJson(file.readAll()).object();
  file.close();
  if (value) settings.insert(key, *value);
  else settings.remove(key);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(QJsonDocument(settings).toJson());
}

// The full-screen copy with "Compress images automatically" set to lossless and "Save after capture" on: the
// shortcut until the clipboard holds the optimised PNG, which replaces the capture's own PNG once it is made.
void BM_FullScreenLosslessToClipboard(benchmark::State& state, Wallpaper wallpaper) {
  if (!ready(state)) return;
  show(wallpaper);
  const QString lossless = QStringLiteral("Orbeni.CompressLossless");
  const QString save = QStringLiteral("Orbeni.SaveAfterCapture");
  desk().quitApplication();
  storeSetting(lossless, QJsonValue(true));
  storeSetting(save, QJsonValue(true));
  const bool launched = desk().launch();
  std::vector<double> samples;
  std::optional<QString> failure;
  if (!launched) failure = QStringLiteral("the application did not start");
  for (auto _ : state) {
    if (failure) break;
    desk().takeClipboard();
    const auto start = Clock::now();
    desk().chord({kControl, kAlt}, kZ);
    // The copy shows as two new owners (the clipboard cleared, then the capture's PNG), the optimised PNG as a third.
    if (!desk().waitFor(Desk::Seen::clipboardOwner, std::chrono::milliseconds(60000)) ||
        !desk().waitFor(Desk::Seen::clipboardOwner, std::chrono::milliseconds(60000)) ||
        !desk().waitFor(Desk::Seen::clipboardOwner, std::chrono::milliseconds(60000))) {
      failure = QStringLiteral("the optimised copy did not reach the clipboard");
      break;
    }
    samples.push_back(msSince(start));
    state.SetIterationTime(samples.back() / 1000);
    QThread::msleep(300);
  }
  // The rows after this one copy with the default setting again.
  desk().quitApplication();
  storeSetting(lossless, std::nullopt);
  storeSetting(save, std::nullopt);
  if (failure) return state.SkipWithError(failure->toStdString().c_str());
  report(state, samples);
  if (const auto& peer = flameshotTimes(wallpaper); peer && !samples.empty()) {
    const PeerTimes ours = medianAndP95(samples);
    state.counters["vs_flameshot_median"] = ours.median / peer->median;
    state.counters["vs_flameshot_p95"] = ours.p95 / peer->p95;
  }
}

void BM_ReturnToClipboard1600x900(benchmark::State& state) {
  if (!ready(state)) return;
  show(Wallpaper::flat);
  if (!desk().ensureRunning()) return state.SkipWithError("the application did not start");
  std::vector<double> samples;
  for (auto _ : state) {
    desk().takeClipboard();
    desk().chord({kAlt}, kZ);
    if (!desk().waitFor(Desk::Seen::overlayMapped) || !desk().loggedUsable()) {
      return state.SkipWithError("no usable overlay");
    }
    desk().drag(400, 300, 400 + 1600, 300 + 900);
    QThread::msleep(100);
    desk().drainEvents();
    const auto start = Clock::now();
    desk().chord({}, kReturn);
    if (!desk().waitFor(Desk::Seen::clipboardOwner)) return state.SkipWithError("Return did not reach the clipboard");
    samples.push_back(msSince(start));
    state.SetIterationTime(samples.back() / 1000);
    QThread::msleep(300);
  }
  report(state, samples);
}

// The outside reference: a common screenshot command's whole screen, piped to the clipboard.
void BM_OtherToolFullScreenToClipboard(benchmark::State& state) {
  if (!desk().ok()) return state.SkipWithError("no X server");
  show(Wallpaper::flat);
  std::vector<double> samples;
  for (auto _ : state) {
    desk().takeClipboard();
    QProcess shell;
    shell.setProcessEnvironment(desk().environment());
    const auto start = Clock::now();
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("maim | xclip -selection clipboard -t image/png")});
    if (!desk().waitFor(Desk::Seen::clipboardOwner, std::chrono::milliseconds(60000))) {
      return state.SkipWithError("maim or xclip is not installed");
    }
    samples.push_back(msSince(start));
    state.SetIterationTime(samples.back() / 1000);
    shell.waitForFinished(60000);
  }
  report(state, samples);
}

// A page of text shown over the whole screen by ImageMagick's viewer while it lives: what a user captures.
class TextPage {
 public:
  TextPage() {
    const QString picture = QDir::tempPath() + QStringLiteral("/pictavo-quit-page-%1.png").arg(QCoreApplication::applicationPid());
    QString lines;
    const QStringList words = {QStringLiteral("alpha"), QStringLiteral("bravo"), QStringLiteral("charlie"),
                               QStringLiteral("delta"), QStringLiteral("echo"), QStringLiteral("foxtrot")};
    for (int line = 0; line < 120; ++line) {
      for (int word = 0; word < 30; ++word) lines += words[(line * 7 + word * 3) % words.size()] + QLatin1Char(' ');
      lines += QLatin1Char('\n');
    }
    QProcess make;
    make.start(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(kWidth).arg(kHeight),
                                          QStringLiteral("xc:white"), QStringLiteral("-pointsize"), QStringLiteral("16"),
                                          QStringLiteral("-fill"), QStringLiteral("black"), QStringLiteral("-annotate"),
                                          QStringLiteral("+10+20"), lines, picture});
    if (!make.waitForFinished(60000) || make.exitCode() != 0) return;
    viewer_.setProcessEnvironment(desk().environment());
    viewer_.start(QStringLiteral("display"), {QStringLiteral("-geometry"), QStringLiteral("+0+0"), picture});
    shown_ = viewer_.waitForStarted(10000) && desk().waitFor(Desk::Seen::windowMapped);
    QFile::remove(picture);
  }
  ~TextPage() {
    viewer_.kill();
    viewer_.waitForFinished(5000);
  }
  bool shown() const { return shown_; }

 private:
  QProcess viewer_;
  bool shown_ = false;
};

// How long the application takes to end on SIGTERM (what the desktop sends at the session's end, and what
// Quit in the tray runs): `capture` true after a full-screen capture of a page of text, three seconds after its
// copy, while the capture's text is read for search; false just after a launch.
void measureQuit(benchmark::State& state, bool capture) {
  if (!ready(state)) return;
  std::optional<TextPage> page;
  if (capture && !page.emplace().shown()) return state.SkipWithError("ImageMagick's display did not show the page");
  std::vector<double> samples;
  for (auto _ : state) {
    if (!desk().launch()) return state.SkipWithError("the application did not start");
    if (capture) {
      desk().takeClipboard();
      desk().chord({kControl, kAlt}, kZ);
      if (!desk().waitFor(Desk::Seen::clipboardOwner, std::chrono::milliseconds(60000)))
        return state.SkipWithError("the capture did not reach the clipboard");
      // Filed by then (its save is waited for, as it must be), its text still being read.
      QThread::msleep(3000);
    }
    const auto start = Clock::now();
    desk().quitApplication();
    samples.push_back(msSince(start));
    state.SetIterationTime(samples.back() / 1000);
  }
  report(state, samples);
}

void BM_QuitAfterLaunch(benchmark::State& state) { measureQuit(state, false); }
void BM_QuitAfterCapturingText(benchmark::State& state) { measureQuit(state, true); }

}  // namespace

BENCHMARK(BM_AreaShortcutToOverlayCold)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AreaShortcutToOverlayWarm)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FlameshotFullScreenToClipboard, flat, Wallpaper::flat)
    ->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenShortcutToClipboard)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullScreenLosslessToClipboard, flat, Wallpaper::flat)
    ->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FlameshotFullScreenToClipboard, terminal, Wallpaper::terminal)
    ->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullScreenLosslessToClipboard, terminal, Wallpaper::terminal)
    ->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FlameshotFullScreenToClipboard, photo, Wallpaper::photo)
    ->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullScreenLosslessToClipboard, photo, Wallpaper::photo)
    ->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReturnToClipboard1600x900)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OtherToolFullScreenToClipboard)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuitAfterLaunch)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuitAfterCapturingText)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Idle memory: 15 s after a first start on the bench's display, the proportional set size of the
// application's processes (it and any helper it keeps) beside a common screenshot tool's daemon, each
// started alone with a home of its own. Runs alternate; the medians are reported, and the worst run's ratio.
// PSS shares a page among every process mapping it, so the application's figure falls while other programs
// on the machine run the same Qt and FFmpeg libraries (the peer's Qt 5 has no such neighbours here): the
// resident sizes, which count every mapped page whole, are reported beside it.
namespace {

constexpr int kIdleRuns = 3;
constexpr unsigned long kIdleAfterSeconds = 15;

struct TreeMemory {
  double pssKiB = 0;
  double rssKiB = 0;
};

// Kilobytes of proportional and resident set size of a process and all its descendants.
void addTreeMemory(qint64 pid, TreeMemory& total) {
  QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
  if (rollup.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : rollup.readAll().split('\n')) {
      if (line.startsWith("Pss:")) total.pssKiB += line.mid(4).trimmed().split(' ').value(0).toDouble();
      if (line.startsWith("Rss:")) total.rssKiB += line.mid(4).trimmed().split(' ').value(0).toDouble();
    }
  }
  QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile children(tasks.filePath(task + QStringLiteral("/children")));
    if (!children.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& child : children.readAll().split(' '))
      if (!child.trimmed().isEmpty()) addTreeMemory(child.trimmed().toLongLong(), total);
  }
}

// Starts `program` alone on the desk with a fresh home, waits, and returns the tree's memory in kilobytes.
std::optional<TreeMemory> idleMemory(const QString& program, const QStringList& arguments) {
  desk().quitApplication();
  const QString home = QDir::tempPath() + QStringLiteral("/pictavo-idle-%1").arg(QCoreApplication::applicationPid());
  QDir(home).removeRecursively();
  QProcessEnvironment environment = desk().environment();
  for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
    environment.insert(QString::fromLatin1(variable), home + QLatin1Char('/') + QString::fromLatin1(variable));
  environment.insert(QStringLiteral("HOME"), home);
  QDir().mkpath(home);
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(program, arguments);
  std::optional<TreeMemory> memory;
  if (process.waitForStarted(30000)) {
    QThread::sleep(kIdleAfterSeconds);
    if (process.state() == QProcess::Running) addTreeMemory(process.processId(), memory.emplace());
    // QProcess learns of an end only from its event loop: a process that ended meanwhile (flameshot ends at
    // once while another flameshot runs on the machine) reads as a zombie without memory.
    if (memory && memory->pssKiB <= 0) memory.reset();
  }
  process.terminate();
  if (!process.waitForFinished(10000)) process.kill();
  process.waitForFinished(5000);
  QDir(home).removeRecursively();
  return memory;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_IdleMemoryAfterStart(benchmark::State& state) {
  if (!ready(state)) return;
  const QString other = QStandardPaths::findExecutable(QStringLiteral("flameshot"));
  if (other.isEmpty()) return state.SkipWithError("flameshot is not installed");
  std::vector<double> ourPss, theirPss, ourRss, theirRss;
  double worst = 0;
  for (auto _ : state) {
    const auto mine = idleMemory(builtApplication(), {QStringLiteral("--autostart")});
    const auto peer = idleMemory(other, {});
    if (!mine || !peer) return state.SkipWithError("a process ended before it was measured");
    ourPss.push_back(mine->pssKiB / 1024);
    theirPss.push_back(peer->pssKiB / 1024);
    ourRss.push_back(mine->rssKiB / 1024);
    theirRss.push_back(peer->rssKiB / 1024);
    worst = std::max(worst, mine->pssKiB / peer->pssKiB);
  }
  state.counters["pictavo_pss_mb"] = median(ourPss);
  state.counters["flameshot_pss_mb"] = median(theirPss);
  state.counters["vs_flameshot"] = median(ourPss) / median(theirPss);
  state.counters["vs_flameshot_worst"] = worst;
  state.counters["pictavo_rss_mb"] = median(ourRss);
  state.counters["flameshot_rss_mb"] = median(theirRss);
  state.counters["rss_vs_flameshot"] = median(ourRss) / median(theirRss);
}

}  // namespace

BENCHMARK(BM_IdleMemoryAfterStart)->Iterations(kIdleRuns)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  // The wallpapers are painted here; nothing of this program shows.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
