// Memory over a compressed hour of use of the built application on a private 1920 × 1080 display with a window
// manager: each round copies the full screen with its shortcut (which files a capture), opens the last capture
// in the editor and closes it, and every fifth round opens History and closes it. The proportional set size of
// the application's processes is sampled after launch and after every round.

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

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <poll.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kAlt = 0xffe9, kControl = 0xffe3, kZ = 0x007a;

QString builtApplication() {
  QDir folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
  for (int up = 0; up < 4; ++up) {
    const QFileInfo candidate(folder.filePath(QStringLiteral("Pictavo")));
    if (candidate.isExecutable()) return candidate.filePath();
    if (!folder.cdUp()) break;
  }
  return {};
}

// Kilobytes of proportional set size of a process and all its descendants.
double treePssKiB(qint64 pid) {
  double total = 0;
  QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
  if (rollup.open(QIODevice::ReadOnly))
    for (const QByteArray& line : rollup.readAll().split('\n'))
      if (line.startsWith("Pss:")) total += line.mid(4).trimmed().split(' ').value(0).toDouble();
  QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile children(tasks.filePath(task + QStringLiteral("/children")));
    if (!children.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& child : children.readAll().split(' '))
      if (!child.trimmed().isEmpty()) total += treePssKiB(child.trimmed().toLongLong());
  }
  return total;
}

class Session {
 public:
  Session() {
    int number = 140;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) ++number;
    name_ = QStringLiteral(":%1").arg(number);
    server_.start(QStringLiteral("Xvfb"), {name_, QStringLiteral("-screen"), QStringLiteral("0"),
                                          QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp")});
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
    home_ = QDir::tempPath() + QStringLiteral("/pictavo-use-%1").arg(QCoreApplication::applicationPid());
    QDir(home_).removeRecursively();
    QDir().mkpath(home_);
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert(QStringLiteral("DISPLAY"), name_);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
      environment_.insert(QString::fromLatin1(variable), home_ + QLatin1Char('/') + QString::fromLatin1(variable));
    environment_.insert(QStringLiteral("HOME"), home_);
    environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    windowManager_.setProcessEnvironment(environment_);
    windowManager_.start(QStringLiteral("openbox"), {});
    QThread::msleep(1000);
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    symbols_ = xcb_key_symbols_alloc(c_);
    free(xcb_xfixes_query_version_reply(c_, xcb_xfixes_query_version(c_, 5, 0), nullptr));
    xfixesEvent_ = xcb_get_extension_data(c_, &xcb_xfixes_id)->first_event;
    xcb_xfixes_select_selection_input(c_, screen_->root, atom("CLIPBOARD"),
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    xcb_flush(c_);
  }
  ~Session() {
    if (application_) {
      application_->terminate();
      if (!application_->waitForFinished(10000)) application_->kill();
    }
    if (symbols_) xcb_key_symbols_free(symbols_);
    if (c_) xcb_disconnect(c_);
    windowManager_.kill();
    windowManager_.waitForFinished();
    server_.terminate();
    server_.waitForFinished();
    if (!home_.isEmpty()) QDir(home_).removeRecursively();
  }
  bool ok() const { return c_ != nullptr; }

  bool launch() {
    application_ = std::make_unique<QProcess>();
    application_->setProcessEnvironment(environment_);
    application_->setStandardOutputFile(QProcess::nullDevice());
    application_->setStandardErrorFile(QProcess::nullDevice());
    application_->start(builtApplication(), {QStringLiteral("--autostart")});
    if (!application_->waitForStarted(30000)) return false;
    QThread::msleep(5000);
    drainEvents();
    return application_->state() == QProcess::Running;
  }
  bool running() const { return application_ && application_->state() == QProcess::Running; }
  double pssMB() const { return running() ? treePssKiB(application_->processId()) / 1024 : 0; }

  // The full-screen shortcut, until the clipboard has a new owner.
  bool copyFullScreen() {
    drainEvents();
    chord({kControl, kAlt}, kZ);
    const auto until = Clock::now() + std::chrono::seconds(60);
    pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
    while (Clock::now() < until) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        const bool owner = (event->response_type & 0x7f) == xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY;
        free(event);
        if (owner) return true;
      }
      ::poll(&fd, 1, 5);
    }
    return false;
  }
  // A link handed to the running application, as the desktop opens it.
  void openLink(const QString& link) {
    QProcess opener;
    opener.setProcessEnvironment(environment_);
    opener.start(builtApplication(), {link});
    opener.waitForFinished(30000);
  }
  // Asks every managed window of the application to close, as the window manager's close button does.
  void closeWindows() {
    const xcb_atom_t protocols = atom("WM_PROTOCOLS"), deleteWindow = atom("WM_DELETE_WINDOW");
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    const xcb_atom_t clients = atom("_NET_CLIENT_LIST");
    auto* list = xcb_get_property_reply(c_, xcb_get_property(c_, 0, screen_->root, clients, XCB_ATOM_WINDOW, 0, 4096),
                                        nullptr);
    if (!list) return;
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
    const int count = xcb_get_property_value_length(list) / 4;
    for (int i = 0; i < count; ++i) {
      auto* pid = xcb_get_property_reply(c_, xcb_get_property(c_, 0, windows[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                                         nullptr);
      const bool ours = pid && xcb_get_property_value_length(pid) == 4 &&
                        *static_cast<const std::uint32_t*>(xcb_get_property_value(pid)) ==
                            std::uint32_t(application_->processId());
      free(pid);
      if (!ours) continue;
      xcb_client_message_event_t message{};
      message.response_type = XCB_CLIENT_MESSAGE;
      message.format = 32;
      message.window = windows[i];
      message.type = protocols;
      message.data.data32[0] = deleteWindow;
      message.data.data32[1] = XCB_CURRENT_TIME;
      xcb_send_event(c_, 0, windows[i], XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    }
    free(list);
    xcb_flush(c_);
  }

 private:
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
  void drainEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) free(event);
  }

  QString name_;
  QString home_;
  QProcess server_;
  QProcess windowManager_;
  QProcessEnvironment environment_;
  xcb_connection_t* c_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  xcb_key_symbols_t* symbols_ = nullptr;
  std::uint8_t xfixesEvent_ = 0;
  std::unique_ptr<QProcess> application_;
};

// Rounds of use; the counters give the memory after launch, at the end, at its highest, and the growth a round
// over the second half (past the first round's one-time loading).
void BM_MemoryOverUse(benchmark::State& state) {
  if (builtApplication().isEmpty()) return state.SkipWithError("the Pictavo executable is not built");
  Session session;
  if (!session.ok()) return state.SkipWithError("no X server (xvfb, openbox)");
  if (!session.launch()) return state.SkipWithError("the application did not start");
  const int rounds = int(state.range(0));
  std::vector<double> samples{session.pssMB()};
  for (auto _ : state) {
    for (int round = 1; round <= rounds; ++round) {
      if (!session.copyFullScreen()) return state.SkipWithError("the clipboard did not change");
      session.openLink(QStringLiteral("pictavo://edit-last-capture"));
      QThread::msleep(1500);
      if (round % 5 == 0) {
        session.openLink(QStringLiteral("pictavo://open-history"));
        QThread::msleep(1500);
      }
      session.closeWindows();
      QThread::msleep(1000);
      if (!session.running()) return state.SkipWithError("the application ended");
      samples.push_back(session.pssMB());
    }
  }
  const std::size_t half = samples.size() / 2;
  state.counters["start_pss_mb"] = samples.front();
  state.counters["first_round_pss_mb"] = samples[1];
  state.counters["half_pss_mb"] = samples[half];
  state.counters["end_pss_mb"] = samples.back();
  state.counters["peak_pss_mb"] = *std::max_element(samples.begin(), samples.end());
  state.counters["growth_kb_per_round"] =
      samples.size() > half + 1 ? (samples.back() - samples[half]) * 1024 / double(samples.size() - 1 - half) : 0;
  state.counters["rounds"] = rounds;
}

}  // namespace

BENCHMARK(BM_MemoryOverUse)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
