// The built application's memory over an hour of use, compressed into rounds: each round takes an area
// through the overlay to the clipboard, the full screen by its shortcut, a region with the `pictavo` command,
// opens that capture in the editor, draws on it, saves and closes it, opens History and searches it, and every
// fifth round makes a short recording. Reports the application's resident and proportional set sizes after the
// launch and after the last round, and the growth per round between the first round and the last.
// Usage: memory_hour_bench; PICTAVO_BENCH_ROUNDS sets the number of rounds (40), PICTAVO_BENCH_WRAPPER a tool
// to run the application under ("heaptrack -o FILE"), PICTAVO_BENCH_SMAPS a file for its memory map at the end.

#include "application_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::uint32_t kAlt = 0xffe9, kControl = 0xffe3, kZ = 0x007a, kS = 0x0073, kF = 0x0066, kR = 0x0072,
                        kA = 0x0061, kReturn = 0xff0d, kEscape = 0xff1b, kF4 = 0xffc1;

QString builtApplication() {
  QDir folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
  for (int up = 0; up < 4; ++up) {
    const QFileInfo candidate(folder.filePath(QStringLiteral("Pictavo")));
    if (candidate.isExecutable()) return candidate.filePath();
    if (!folder.cdUp()) break;
  }
  return {};
}

// Resident and proportional set sizes of a process in kB, from the kernel's rollup of its mappings.
struct Memory {
  long rss = -1;
  long pss = -1;
};
Memory memoryOf(qint64 pid) {
  Memory m;
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) {
    if (line.rfind("Rss:", 0) == 0) m.rss = std::stol(line.substr(4));
    if (line.rfind("Pss:", 0) == 0) m.pss = std::stol(line.substr(4));
  }
  return m;
}

// A private X server with openbox and a private home past onboarding, assistants and their recordings allowed;
// an XTest user who sees managed windows map and unmap and the clipboard change hands.
class Desk {
 public:
  Desk() {
    int number = 140;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) ++number;
    name_ = QStringLiteral(":%1").arg(number);
    server_.start(QStringLiteral("Xvfb"), {name_, QStringLiteral("-screen"), QStringLiteral("0"),
                                          QStringLiteral("%1x%2x24").arg(kWidth).arg(kHeight),
                                          QStringLiteral("-nolisten"), QStringLiteral("tcp")});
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
    home_ = QDir::tempPath() + QStringLiteral("/pictavo-memory-bench-%1").arg(QCoreApplication::applicationPid());
    for (const char* folder : {"config/Orbeni", "data", "cache", "run", "bin"}) {
      QDir().mkpath(home_ + QLatin1Char('/') + QLatin1String(folder));
    }
    QFile(home_ + QStringLiteral("/run")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile settings(home_ + QStringLiteral("/config/Orbeni/settings.json"));
    if (settings.open(QIODevice::WriteOnly)) {
      settings.write(R"({"Orbeni.OnboardingCompleted":true,"Orbeni.AllowMCP":true,"Orbeni.AllowMCPRecording":true,)"
                     R"("Orbeni.MCPKnownClients":["Pictavo command line"]})");
    }
    command_ = home_ + QStringLiteral("/bin/pictavo");
    QFile::link(builtApplication(), command_);
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert(QStringLiteral("DISPLAY"), name_);
    environment_.insert(QStringLiteral("HOME"), home_);
    environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), home_ + QStringLiteral("/config"));
    environment_.insert(QStringLiteral("XDG_DATA_HOME"), home_ + QStringLiteral("/data"));
    environment_.insert(QStringLiteral("XDG_CACHE_HOME"), home_ + QStringLiteral("/cache"));
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_ + QStringLiteral("/run"));
    environment_.insert(QStringLiteral("PICTAVO_LOG_STDERR"), QStringLiteral("1"));
    environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    windowManager_.setProcessEnvironment(environment_);
    windowManager_.start(QStringLiteral("openbox"), {});
    QThread::msleep(1000);
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    symbols_ = xcb_key_symbols_alloc(c_);
    paintDesktop();
    free(xcb_xfixes_query_version_reply(c_, xcb_xfixes_query_version(c_, 5, 0), nullptr));
    xfixesEvent_ = xcb_get_extension_data(c_, &xcb_xfixes_id)->first_event;
    clipboard_ = atom("CLIPBOARD");
    xcb_xfixes_select_selection_input(c_, screen_->root, clipboard_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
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
      const QString kept = QDir::tempPath() + QStringLiteral("/memory_hour_bench.log");
      QFile::remove(kept);
      QFile::copy(log_.file(), kept);
      QDir(home_).removeRecursively();
    }
  }

  bool ok() const { return c_ != nullptr; }
  // The application's process: the one started, or under a wrapper the descendant that is Pictavo.
  qint64 pid() const {
    if (!application_) return 0;
    QList<qint64> queue{application_->processId()};
    for (int seen = 0; seen < queue.size() && seen < 64; ++seen) {
      const qint64 pid = queue[seen];
      if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == builtApplication()) return pid;
      QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
      if (!children.open(QIODevice::ReadOnly)) continue;
      for (const QByteArray& id : children.readAll().split(' ')) {
        if (!id.trimmed().isEmpty()) queue << id.trimmed().toLongLong();
      }
    }
    return application_->processId();
  }

  // A desktop of coloured tiles as wallpaper, so that captures have something to encode and a grab over bare
  // desktop is not refused.
  void paintDesktop() {
    const xcb_pixmap_t pixmap = xcb_generate_id(c_);
    xcb_create_pixmap(c_, screen_->root_depth, pixmap, screen_->root, kWidth, kHeight);
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    std::uint32_t colour = 0x285a8c;
    xcb_create_gc(c_, gc, pixmap, XCB_GC_FOREGROUND, &colour);
    for (int y = 0; y < kHeight; y += 60) {
      for (int x = 0; x < kWidth; x += 80) {
        colour = 0x204060 + std::uint32_t((x * 7 + y * 13) % 0x60) * 0x010203;
        xcb_change_gc(c_, gc, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t tile{std::int16_t(x), std::int16_t(y), 78, 58};
        xcb_poly_fill_rectangle(c_, pixmap, gc, 1, &tile);
      }
    }
    xcb_free_gc(c_, gc);
    xcb_change_window_attributes(c_, screen_->root, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, screen_->root, atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP, 32, 1,
                        &pixmap);
    xcb_clear_area(c_, 0, screen_->root, 0, 0, 0, 0);
    xcb_flush(c_);
  }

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
  void type(const char* text) {
    for (const char* c = text; *c; ++c) chord({}, std::uint32_t(*c));
  }
  void moveTo(int x, int y) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, std::int16_t(x), std::int16_t(y),
                        0);
    xcb_flush(c_);
  }
  void button(bool down) {
    xcb_test_fake_input(c_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, screen_->root, 0, 0,
                        0);
    xcb_flush(c_);
  }
  void drag(int x0, int y0, int x1, int y1) {
    moveTo(x0, y0);
    button(true);
    for (int step = 1; step <= 8; ++step) moveTo(x0 + (x1 - x0) * step / 8, y0 + (y1 - y0) * step / 8);
    button(false);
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

  enum class Seen { overlayMapped, overlayUnmapped, windowMapped, windowUnmapped, clipboardOwner };
  // Waits for the next event of `kind`: an override-redirect window mapped or any unmapped, a managed window
  // (its frame) mapped or unmapped, a new clipboard owner.
  bool waitFor(Seen kind, std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) {
    const auto until = Clock::now() + limit;
    pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
    while (Clock::now() < until) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        const std::uint8_t type = event->response_type & 0x7f;
        bool match = false;
        if (type == XCB_MAP_NOTIFY) {
          const bool unmanaged = reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
          match = (kind == Seen::overlayMapped && unmanaged) || (kind == Seen::windowMapped && !unmanaged);
        } else if (type == XCB_UNMAP_NOTIFY) {
          const xcb_window_t window = reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window;
          match = kind == Seen::overlayUnmapped || (kind == Seen::windowUnmapped && isFrame(window));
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
    // PICTAVO_BENCH_WRAPPER runs the application under a tool, such as a heap profiler.
    QStringList arguments{builtApplication(), QStringLiteral("--autostart")};
    const QStringList wrapper =
        qEnvironmentVariable("PICTAVO_BENCH_WRAPPER").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    arguments = wrapper + arguments;
    application_->start(arguments.takeFirst(), arguments);
    if (!application_->waitForStarted(30000)) return false;
    const QString socket = home_ + QStringLiteral("/run/Orbeni/mcp.sock");
    for (int i = 0; i < 600 && !QFileInfo::exists(socket); ++i) QThread::msleep(100);
    // The launch warms the overlay and the text models a little later.
    QThread::msleep(3000);
    drainEvents();
    return QFileInfo::exists(socket);
  }
  void quitApplication() {
    if (!application_) return;
    if (pid() != application_->processId()) ::kill(pid_t(pid()), SIGTERM);
    application_->terminate();
    if (!application_->waitForFinished(10000)) application_->kill();
    application_.reset();
  }

  // Runs the `pictavo` command to its end; its standard output, or nothing when it failed.
  std::optional<QByteArray> pictavo(const QStringList& arguments, int limitMs = 60000) {
    QProcess command;
    command.setProcessEnvironment(environment_);
    command.start(command_, arguments);
    if (!command.waitForFinished(limitMs) || command.exitCode() != 0) {
      command.kill();
      command.waitForFinished();
      return std::nullopt;
    }
    return command.readAllStandardOutput();
  }

 private:
  // A window the window manager made: a direct child of the root that is not override-redirect.
  bool isFrame(xcb_window_t window) {
    auto* attributes = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
    const bool managed = attributes && !attributes->override_redirect;
    free(attributes);
    return managed;
  }

  QString name_;
  QString home_;
  QString command_;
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

// The steps of a round that did not come to their end, by road.
struct Missed {
  int area = 0, fullScreen = 0, command = 0, editor = 0, history = 0, recording = 0;
};

void areaToClipboard(Desk& d, Missed& missed) {
  d.takeClipboard();
  d.chord({kAlt}, kZ);
  if (!d.waitFor(Desk::Seen::overlayMapped)) return void(++missed.area);
  QThread::msleep(300);
  d.drag(300, 200, 1500, 900);
  QThread::msleep(100);
  d.drainEvents();
  d.chord({}, kReturn);
  if (!d.waitFor(Desk::Seen::clipboardOwner)) {
    ++missed.area;
    d.chord({}, kEscape);
  }
}

void fullScreenToClipboard(Desk& d, Missed& missed) {
  d.takeClipboard();
  d.chord({kControl, kAlt}, kZ);
  if (!d.waitFor(Desk::Seen::clipboardOwner, std::chrono::milliseconds(30000))) ++missed.fullScreen;
}

// A region by the command, into History; its id.
std::optional<QString> regionByCommand(Desk& d, Missed& missed) {
  if (!d.pictavo({QStringLiteral("capture"), QStringLiteral("region"), QStringLiteral("--rect"),
                  QStringLiteral("200,150,1200,700")})) {
    ++missed.command;
    return std::nullopt;
  }
  const auto listing = d.pictavo({QStringLiteral("history"), QStringLiteral("-n"), QStringLiteral("1")});
  if (!listing || listing->isEmpty()) {
    ++missed.command;
    return std::nullopt;
  }
  return QString::fromUtf8(listing->left(listing->indexOf('\t')));
}

// The editor on a capture: a shape drawn across it, saved, the window closed.
void editAndSave(Desk& d, const QString& id, Missed& missed) {
  d.drainEvents();
  if (!d.pictavo({QStringLiteral("edit"), QStringLiteral("--capture"), id}) ||
      !d.waitFor(Desk::Seen::windowMapped)) {
    return void(++missed.editor);
  }
  QThread::msleep(800);
  // A click on the picture gives it the keys; R takes the rectangle.
  d.moveTo(kWidth / 2, kHeight / 2);
  d.button(true);
  d.button(false);
  QThread::msleep(200);
  d.chord({}, kR);
  QThread::msleep(200);
  d.drag(kWidth / 2 - 150, kHeight / 2 - 100, kWidth / 2 + 150, kHeight / 2 + 100);
  QThread::msleep(200);
  d.chord({kControl}, kS);
  QThread::msleep(800);
  d.drainEvents();
  d.chord({kAlt}, kF4);
  if (!d.waitFor(Desk::Seen::windowUnmapped)) ++missed.editor;
}

// History in the main window, searched for a word and closed.
void searchHistory(Desk& d, Missed& missed) {
  d.drainEvents();
  if (!d.pictavo({QStringLiteral("open"), QStringLiteral("history")}) || !d.waitFor(Desk::Seen::windowMapped)) {
    return void(++missed.history);
  }
  QThread::msleep(500);
  d.chord({kControl}, kF);
  // Over the last round's word.
  d.chord({kControl}, kA);
  d.type("screen");
  QThread::msleep(600);
  d.chord({}, kEscape);
  d.drainEvents();
  d.chord({kAlt}, kF4);
  if (!d.waitFor(Desk::Seen::windowUnmapped)) ++missed.history;
  if (!d.pictavo({QStringLiteral("history"), QStringLiteral("-q"), QStringLiteral("screen")})) ++missed.history;
}

void shortRecording(Desk& d, Missed& missed) {
  if (!d.pictavo({QStringLiteral("record"), QStringLiteral("start"), QStringLiteral("region"), QStringLiteral("--rect"),
                  QStringLiteral("100,100,640,360"), QStringLiteral("--max-duration"), QStringLiteral("30")})) {
    return void(++missed.recording);
  }
  QThread::msleep(2000);
  if (!d.pictavo({QStringLiteral("record"), QStringLiteral("stop")}, 120000)) ++missed.recording;
}

void oneRound(Desk& d, int round, Missed& missed) {
  areaToClipboard(d, missed);
  fullScreenToClipboard(d, missed);
  if (const auto id = regionByCommand(d, missed)) editAndSave(d, *id, missed);
  searchHistory(d, missed);
  if (round % 5 == 4) shortRecording(d, missed);
}

int rounds() {
  const int asked = qEnvironmentVariableIntValue("PICTAVO_BENCH_ROUNDS");
  return asked > 0 ? asked : 40;
}

// One iteration is one round; the first round after the launch is the reference for growth, as it loads what
// every later round reuses.
void BM_HourOfUse(benchmark::State& state) {
  if (builtApplication().isEmpty()) return state.SkipWithError("the Pictavo executable is not built");
  Desk& d = desk();
  if (!d.ok()) return state.SkipWithError("no X server (xvfb, openbox)");
  if (!d.launch()) return state.SkipWithError("the application did not start or listen");
  const Memory launched = memoryOf(d.pid());
  Missed missed;
  Memory first, last;
  int round = 0;
  for (auto _ : state) {
    oneRound(d, round, missed);
    last = memoryOf(d.pid());
    if (round == 0) first = last;
    ++round;
  }
  const auto mb = [](long kb) { return double(kb) / 1024; };
  state.counters["launch_rss_MB"] = mb(launched.rss);
  state.counters["launch_pss_MB"] = mb(launched.pss);
  state.counters["round1_rss_MB"] = mb(first.rss);
  state.counters["round1_pss_MB"] = mb(first.pss);
  state.counters["last_rss_MB"] = mb(last.rss);
  state.counters["last_pss_MB"] = mb(last.pss);
  if (round > 1) {
    state.counters["rss_growth_kB_per_round"] = double(last.rss - first.rss) / (round - 1);
    state.counters["pss_growth_kB_per_round"] = double(last.pss - first.pss) / (round - 1);
  }
  // PICTAVO_BENCH_SMAPS keeps the application's map of its memory after the last round, to see where it lies.
  if (const QString kept = qEnvironmentVariable("PICTAVO_BENCH_SMAPS"); !kept.isEmpty()) {
    QFile::remove(kept);
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(d.pid()));
    QFile out(kept);
    if (smaps.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) out.write(smaps.readAll());
  }
  state.counters["missed_area"] = missed.area;
  state.counters["missed_full_screen"] = missed.fullScreen;
  state.counters["missed_command"] = missed.command;
  state.counters["missed_editor"] = missed.editor;
  state.counters["missed_history"] = missed.history;
  state.counters["missed_recording"] = missed.recording;
  d.quitApplication();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("BM_HourOfUse", BM_HourOfUse)->Iterations(rounds())->Unit(benchmark::kSecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
