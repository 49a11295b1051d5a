// The road of one screenshot in the built application on a 3840 × 2160 private display with a window
// manager, driven from outside with XTest: the area shortcut to the overlay (mapped, seen from outside, and
// usable, as the application logs it), cold after launch and warm; the full-screen shortcut to the
// clipboard; Return to the clipboard for a 1600 × 900 area; and two common screenshot tools' whole screen to
// the clipboard, timed the same way (flameshot through its daemon on the same display). Each reports the median
// and 95th percentile of its runs.

#include "application_log.h"
#include "session_timings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <vector>

namespace {

using pictavo::bench::msSince;
using pictavo::bench::report;
using Clock = std::chrono::steady_clock;
constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
constexpr int kRuns = 20;
constexpr std::uint32_t kAlt = 0xffe9, kControl = 0xffe3, kZ = 0x007a, kReturn = 0xff0d, kEscape = 0xff1b;

QString builtApplication() {
  QDir folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
  for (int up = 0; up < 4; ++up) {
    const QFileInfo candidate(folder.filePath(QStringLiteral("Pictavo")));
    if (candidate.isExecutable()) return candidate.filePath();
    if (!folder.cdUp()) break;
  }
  return {};
}

// A private X server with openbox, a private home, and an XTest user with XFixes clipboard events.
class Desk {
 public:
  Desk() {
    int number = 90;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) ++number;
    name_ = QStringLiteral(":%1").arg(number);
    server_.start(QStringLiteral("Xvfb"), {name_, QStringLiteral("-screen"), QStringLiteral("0"),
                                          QStringLiteral("%1x%2x24").arg(kWidth).arg(kHeight), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp"), QStringLiteral("+extension"), QStringLiteral("Composite")});
    for (int i = 0; i < 200 && !c_; ++i) {
      QThread::msleep(50);
      xcb_connection_t* c = xcb_connect(name_.toUtf8().constData(), nullptr);
      if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
      } else {
        c_ = c;
      }
    }
    if (!c_) return;
    home_ = QDir::tempPath() + QStringLiteral("/pictavo-bench-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(home_);
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert(QStringLiteral("DISPLAY"), name_);
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
      environment_.insert(QString::fromLatin1(variable), home_ + QLatin1Char('/') + QString::fromLatin1(variable));
    }
    environment_.insert(QStringLiteral("HOME"), home_);
    environment_.insert(QStringLiteral("PICTAVO_LOG_STDERR"), QStringLiteral("1"));
    environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    windowManager_.setProcessEnvironment(environment_);
    windowManager_.start(QStringLiteral("openbox"), {});
    QThread::msleep(1000);
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    symbols_ = xcb_key_symbols_alloc(c_);
    publishWallpaper();
    free(xcb_xfixes_query_version_reply(c_, xcb_xfixes_query_version(c_, 5, 0), nullptr));
    xfixesEvent_ = xcb_get_extension_data(c_, &xcb_xfixes_id)->first_event;
    clipboard_ = atom("CLIPBOARD");
    xcb_xfixes_select_selection_input(c_, screen_->root, clipboard_, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, screen_->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c_);
  }
  ~Desk() {
    quitApplication();
    if (symbols_) xcb_key_symbols_free(symbols_);
    if (c_) xcb_disconnect(c_);
    windowManager_.kill();
    windowManager_.waitForFinished();
    server_.terminate();
    server_.waitForFinished();
    if (!home_.isEmpty()) {
      // The application's log outlives the run, for a failed step.
      const QString kept = QDir::tempPath() + QStringLiteral("/screenshot_session_bench.log");
      QFile::remove(kept);
      QFile::copy(log_.file(), kept);
      QDir(home_).removeRecursively();
    }
  }

  bool ok() const { return c_ != nullptr; }

  // A background setter's wallpaper: what lies behind the application's own quick panel, without which a grab
  // over bare desktop refuses rather than show the panel.
  void publishWallpaper() {
    const xcb_pixmap_t pixmap = xcb_generate_id(c_);
    xcb_create_pixmap(c_, screen_->root_depth, pixmap, screen_->root, kWidth, kHeight);
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    const std::uint32_t colour = 0x285a8c;
    xcb_create_gc(c_, gc, pixmap, XCB_GC_FOREGROUND, &colour);
    const xcb_rectangle_t whole{0, 0, kWidth, kHeight};
    xcb_poly_fill_rectangle(c_, pixmap, gc, 1, &whole);
    xcb_free_gc(c_, gc);
    xcb_change_window_attributes(c_, screen_->root, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, screen_->root, atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP, 32, 1,
                        &pixmap);
    xcb_clear_area(c_, 0, screen_->root, 0, 0, 0, 0);
    xcb_flush(c_);
  }
  const QProcessEnvironment& environment() const { return environment_; }

  xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return a;
  }
  void key(std::uint8_t type, std::uint32_t keysym) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
    xcb_test_fake_input(c_, type, codes ? codes[0] : 0, XCB_CURRENT_TIME, screen_->root, 0, 0, 0);
    free(codes);
    xcb_flush(c_);
  }
  void chord(std::initializer_list<std::uint32_t> modifiers, std::uint32_t keysym) {
    for (auto m : modifiers) key(XCB_KEY_PRESS, m);
    key(XCB_KEY_PRESS, keysym);
    key(XCB_KEY_RELEASE, keysym);
    for (auto m : modifiers) key(XCB_KEY_RELEASE, m);
  }
  void moveTo(int x, int y) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, std::int16_t(x), std::int16_t(y), 0);
    xcb_flush(c_);
  }
  void button(bool down) {
    xcb_test_fake_input(c_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, screen_->root, 0, 0, 0);
    xcb_flush(c_);
  }
  void takeClipboard() {
    QProcess xclip;
    xclip.setProcessEnvironment(environment_);
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard")});
    xclip.write("bench");
    xclip.closeWriteChannel();
    xclip.waitForFinished(5000);
    // Let the application hear of the new owner first: a copy asked for before that is refused as stale.
    QThread::msleep(300);
    drainEvents();
  }
  void drainEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) free(event);
  }

  enum class Seen { overlayMapped, overlayUnmapped, clipboardOwner };
  // Waits for the next event of `kind` (an override-redirect map or unmap, or a new clipboard owner).
  bool waitFor(Seen kind, std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    const auto until = Clock::now() + limit;
    pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
    while (Clock::now() < until) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        const std::uint8_t type = event->response_type & 0x7f;
        bool match = false;
        if (kind == Seen::overlayMapped && type == XCB_MAP_NOTIFY) {
          match = reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
        } else if (kind == Seen::overlayUnmapped && type == XCB_UNMAP_NOTIFY) {
          match = true;
        } else if (kind == Seen::clipboardOwner && type == xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
          match = true;
        }
        free(event);
        if (match) return true;
      }
      ::poll(&fd, 1, 5);
    }
    return false;
  }

  bool launch() {
    quitApplication();
    application_ = std::make_unique<QProcess>();
    application_->setProcessEnvironment(environment_);
    log_.restart(home_ + QStringLiteral("/application.log"));
    application_->setProcessChannelMode(QProcess::MergedChannels);
    application_->setStandardOutputFile(log_.file());
    application_->start(builtApplication(), {QStringLiteral("--autostart")});
    if (!application_->waitForStarted(30000)) return false;
    // The launch registers the shortcuts at once and warms the overlay 1.5 s later.
    QThread::msleep(3000);
    drainEvents();
    return true;
  }
  bool ensureRunning() { return (application_ && application_->state() == QProcess::Running) || launch(); }
  void quitApplication() {
    if (!application_) return;
    application_->terminate();
    if (!application_->waitForFinished(10000)) application_->kill();
    application_.reset();
  }
  // The application's own figure for the last session: "usable" in its shortcut-to-overlay line.
  std::optional<double> loggedUsable(std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    return log_.usable(limit);
  }

 private:
  QString name_;
  QString home_;
  QProcess server_;
  QProcess windowManager_;
  QProcessEnvironment environment_;
  xcb_connection_t* c_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  xcb_key_symbols_t* symbols_ = nullptr;
  std::uint8_t xfixesEvent_ = 0;
  xcb_atom_t clipboard_ = XCB_ATOM_NONE;
  std::unique_ptr<QProcess> application_;
  pictavo::bench::ApplicationLog log_;
};

Desk& desk() {
  static Desk instance;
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

// One area session: the shortcut until the overlay is mapped; the logged usable time; closed again.
std::optional<std::pair<double, double>> overlaySession(Desk& d) {
  d.drainEvents();
  const auto start = Clock::now();
  d.chord({kAlt}, kZ);
  if (!d.waitFor(Desk::Seen::overlayMapped)) return std::nullopt;
  const double mapped = msSince(start);
  const std::optional<double> usable = d.loggedUsable();
  d.key(XCB_KEY_PRESS, kEscape);
  d.key(XCB_KEY_RELEASE, kEscape);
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
std::optional<PeerTimes>& flameshotTimes() {
  static std::optional<PeerTimes> times;
  return times;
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
// running daemon, timed to the clipboard's new owner as ours is. Runs before our row, which reports its ratios.
void BM_FlameshotFullScreenToClipboard(benchmark::State& state) {
  if (!desk().ok()) return state.SkipWithError("no X server");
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
  flameshotTimes() = medianAndP95(samples);
}

void BM_FullScreenShortcutToClipboard(benchmark::State& state) {
  if (!ready(state)) return;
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

void BM_ReturnToClipboard1600x900(benchmark::State& state) {
  if (!ready(state)) return;
  if (!desk().ensureRunning()) return state.SkipWithError("the application did not start");
  std::vector<double> samples;
  for (auto _ : state) {
    desk().takeClipboard();
    desk().chord({kAlt}, kZ);
    if (!desk().waitFor(Desk::Seen::overlayMapped) || !desk().loggedUsable()) {
      return state.SkipWithError("no usable overlay");
    }
    desk().moveTo(400, 300);
    desk().button(true);
    for (int step = 1; step <= 8; ++step) desk().moveTo(400 + 1600 * step / 8, 300 + 900 * step / 8);
    desk().button(false);
    QThread::msleep(100);
    desk().drainEvents();
    const auto start = Clock::now();
    desk().key(XCB_KEY_PRESS, kReturn);
    desk().key(XCB_KEY_RELEASE, kReturn);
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

}  // namespace

BENCHMARK(BM_AreaShortcutToOverlayCold)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AreaShortcutToOverlayWarm)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlameshotFullScreenToClipboard)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenShortcutToClipboard)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReturnToClipboard1600x900)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OtherToolFullScreenToClipboard)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

// Idle memory: 15 s after a first start on the bench's display, the proportional set size of the
// application's processes (it and any helper it keeps) beside a common screenshot tool's daemon, each
// started alone with a home of its own. Runs alternate; the medians are reported.
namespace {

constexpr int kIdleRuns = 3;
constexpr unsigned long kIdleAfterSeconds = 15;

// Kilobytes of proportional set size of a process and all its descendants.
double treePssKiB(qint64 pid) {
  double total = 0;
  QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
  if (rollup.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : rollup.readAll().split('\n'))
      if (line.startsWith("Pss:")) total += line.mid(4).trimmed().split(' ').value(0).toDouble();
  }
  QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile children(tasks.filePath(task + QStringLiteral("/children")));
    if (!children.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& child : children.readAll().split(' '))
      if (!child.trimmed().isEmpty()) total += treePssKiB(child.trimmed().toLongLong());
  }
  return total;
}

// Starts `program` alone on the desk with a fresh home, waits, and returns the tree's PSS in megabytes.
std::optional<double> idlePssMB(const QString& program, const QStringList& arguments) {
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
  std::optional<double> pss;
  if (process.waitForStarted(30000)) {
    QThread::sleep(kIdleAfterSeconds);
    if (process.state() == QProcess::Running) pss = treePssKiB(process.processId()) / 1024;
  }
  process.terminate();
  if (!process.waitForFinished(10000)) process.kill();
  process.waitForFinished(5000);
  QDir(home).removeRecursively();
  return pss;
}

void BM_IdleMemoryAfterStart(benchmark::State& state) {
  if (!ready(state)) return;
  const QString other = QStandardPaths::findExecutable(QStringLiteral("flameshot"));
  if (other.isEmpty()) return state.SkipWithError("flameshot is not installed");
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    const auto mine = idlePssMB(builtApplication(), {QStringLiteral("--autostart")});
    const auto peer = idlePssMB(other, {});
    if (!mine || !peer) return state.SkipWithError("a process ended before it was measured");
    ours.push_back(*mine);
    theirs.push_back(*peer);
  }
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  state.counters["pictavo_pss_mb"] = ours[ours.size() / 2];
  state.counters["flameshot_pss_mb"] = theirs[theirs.size() / 2];
  state.counters["vs_flameshot"] = ours[ours.size() / 2] / theirs[theirs.size() / 2];
}

}  // namespace

BENCHMARK(BM_IdleMemoryAfterStart)->Iterations(kIdleRuns)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
