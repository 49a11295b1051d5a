#include "platform/wayland/wayland_clipboard.h"

#include "platform/wayland/wayland_selection_watch.h"

#include "platform/display/session_kind.h"
#include "platform/log/log.h"
#include "platform/x11/qt_connection.h"
#include "platform/x11/xcb_reply.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <wayland-client.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace pictavo::wayland::WaylandClipboard {
namespace {

using namespace std::chrono_literals;

// How long wl-copy may take to start and read the copy.
constexpr auto takeBound = 5s;
// Once wl-copy has the copy, the compositor's take-back of the X clipboard follows at once; Qt reports it as
// more than one change (the loss, then the new owner), all within a moment of the first.
constexpr auto takeBackGrace = 2s;
constexpr auto takeBackRest = 500ms;
// How long wlroots may take to ask for the types of our copy.
constexpr auto askedBound = 1s;

const Log& log() {
  static const Log category(QStringLiteral("Clipboard"));
  return category;
}

void expectNoTakeBack();
void handOverFailed();

// A run's copy: whether it came from a refused X copy (nothing else holds it then), and while its wl-copy still
// serves it.
struct Run {
  Offer offer;
  bool handedOver = false;
  std::shared_ptr<std::atomic<bool>> serving = std::make_shared<std::atomic<bool>>(true);
};

// A connection of its own to the compositor, found as every Wayland client finds it; -1 without one.
int compositorConnection() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return -1;
  const int connection = ::fcntl(wl_display_get_fd(display), F_DUPFD_CLOEXEC, 0);
  wl_display_disconnect(display);
  return connection;
}

// wl-copy keeps what it reads in a folder of its own in /tmp and removes it only when it ends by itself, never on
// a signal. So it speaks to the compositor over a connection opened here (WAYLAND_SOCKET): shutting that down
// ends it as a lost compositor would, folder removed, and the compositor drops its copy as on a kill.
class WlCopy final : public QProcess {
 public:
  explicit WlCopy(QObject* parent) : QProcess(parent), connection_(compositorConnection()) {
    setStandardOutputFile(QProcess::nullDevice());
    if (connection_ < 0) return;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WAYLAND_SOCKET"), QString::number(connection_));
    setProcessEnvironment(environment);
    setChildProcessModifier([connection = connection_] { ::fcntl(connection, F_SETFD, 0); });
    // Ended by itself, it leaves no copy held open by our end of the connection.
    QObject::connect(this, &QProcess::finished, this, [this] { ::shutdown(connection_, SHUT_RDWR); });
  }
  WlCopy(const WlCopy&) = delete;
  WlCopy& operator=(const WlCopy&) = delete;

  ~WlCopy() override {
    end();
    if (connection_ >= 0) ::close(connection_);
  }

  // Waits at most a second for a clean end (a copy still being read gets its end of input too); a signal only
  // for a wl-copy that still runs then.
  void end() {
    if (state() == NotRunning) return;
    if (connection_ >= 0) ::shutdown(connection_, SHUT_RDWR);
    closeWriteChannel();
    if (waitForFinished(1000)) return;
    terminate();
    if (!waitForFinished(1000)) {
      kill();
      waitForFinished(1000);
    }
  }

 private:
  int connection_;
};

// The wl-copy run, on a thread of its own. It stays to serve its copy until a newer copy replaces it; the one
// still serving ends with the application.
class Runs {
 public:
  Runs() {
    thread_.setObjectName(QStringLiteral("Pictavo.WaylandClipboard"));
    context_.moveToThread(&thread_);
    thread_.start();
  }

  void start(Run run) {
    QMetaObject::invokeMethod(&context_, [this, run = std::move(run)] { this->run(run); }, Qt::QueuedConnection);
  }

  void end() {
    if (!thread_.isRunning()) return;
    QMetaObject::invokeMethod(&context_, [this] { endAll(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }

 private:
  static void failed(const Run& run, const QString& reason) {
    log().warning(QStringLiteral("wl-copy did not take the copy (%1): %2").arg(run.offer.type, reason));
    if (QCoreApplication* application = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(application, expectNoTakeBack, Qt::QueuedConnection);
      if (run.handedOver) QMetaObject::invokeMethod(application, handOverFailed, Qt::QueuedConnection);
    }
  }

  void run(const Run& run) {
    const Offer& offer = run.offer;
    // Runs left side by side could set their copies in any order: the older copy goes first.
    endAll();
    auto* process = new WlCopy(&context_);
    auto taken = std::make_shared<bool>(false);
    auto ending = std::make_shared<bool>(false);
    QObject::connect(process, &QProcess::errorOccurred, process, [process, run, taken, ending](QProcess::ProcessError error) {
      if (error != QProcess::FailedToStart) return;
      *run.serving = false;
      failed(run, process->errorString());
      *ending = true;
      process->deleteLater();
    });
    QObject::connect(process, &QProcess::bytesWritten, process, [process, taken] {
      if (process->bytesToWrite() == 0) {
        *taken = true;
        process->closeWriteChannel();
      }
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, run, ending](int code, QProcess::ExitStatus status) {
                       *run.serving = false;
                       if (!*ending && (status != QProcess::NormalExit || code != 0)) {
                         const QString said = QString::fromUtf8(process->readAllStandardError()).trimmed();
                         failed(run, said.isEmpty() ? QStringLiteral("exit code %1").arg(code) : said);
                       }
                       process->deleteLater();
                     });
    QTimer::singleShot(takeBound, process, [process, run, taken, ending] {
      if (*taken || process->state() == QProcess::NotRunning) return;
      *ending = true;
      process->end();
      failed(run, QStringLiteral("it did not read the copy within %1 s").arg(takeBound.count()));
    });
    process->start(QStringLiteral("wl-copy"), {QStringLiteral("--foreground"), QStringLiteral("--type"), offer.type});
    process->write(offer.bytes);
  }

  void endAll() {
    for (QProcess* process : context_.findChildren<QProcess*>()) {
      process->disconnect();
      delete process;
    }
  }

  QThread thread_;
  QObject context_;
};

// wlroots decides whether to take our X copy once it has asked us for its types (TARGETS): the copy goes to
// wl-copy after that question, so the two never race, and by the focus at that moment, which is what
// wlroots goes by.
class TypesAsked final : public QAbstractNativeEventFilter {
 public:
  explicit TypesAsked(xcb_connection_t* connection)
      : clipboard_(x11::internAtom(connection, "CLIPBOARD")), targets_(x11::internAtom(connection, "TARGETS")) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override;

 private:
  xcb_atom_t clipboard_;
  xcb_atom_t targets_;
};

struct Mirror {
  std::unique_ptr<Runs> runs;
  std::unique_ptr<TypesAsked> filter;
  // The last copy, until its types are asked for (or the wait ends).
  std::optional<Offer> pending;
  QPointer<QTimer> waiting;
  // The copy of the last run, and whether its wl-copy still serves it.
  std::optional<Offer> served;
  std::shared_ptr<std::atomic<bool>> serving;
  std::function<void()> handOverFailed;
  xcb_atom_t clipboardAtom = XCB_NONE;
  std::unique_ptr<WaylandSelectionWatch> watch;
  std::int64_t changes = 0;
  // Until when a loss of the X clipboard is the take-back of the last wl-copy run.
  QDeadlineTimer takeBackUntil;
  QMetaObject::Connection followed;
  QMetaObject::Connection quitting;
};

Mirror& mirror() {
  static Mirror state;
  return state;
}

void expectNoTakeBack() { mirror().takeBackUntil = QDeadlineTimer(); }

void takeBackCame();

// Neither our X copy the compositor took nor the copy we handed to wl-copy is someone else's. The first change
// after a hand-over is wl-copy's copy, however long it took to start; what follows at once is its echo.
void selectionChanged() {
  Mirror& state = mirror();
  if (state.takeBackUntil.isForever() || state.takeBackUntil.hasExpired()) {
    if (!holdsXClipboard()) ++state.changes;
    return;
  }
  takeBackCame();
}

void handOverFailed() {
  if (mirror().handOverFailed) mirror().handOverFailed();
}

// The copy goes to wl-copy unless the run before still serves the very same bytes: nothing new was copied.
void startRun(Offer offer, bool handedOver) {
  Mirror& state = mirror();
  if (state.served && state.serving && *state.serving && state.served->type == offer.type &&
      state.served->bytes == offer.bytes)
    return;
  Run run{std::move(offer), handedOver};
  state.served = run.offer;
  state.serving = run.serving;
  state.takeBackUntil = QDeadlineTimer(takeBound + takeBackGrace);
  log().info(QStringLiteral("copy handed to wl-copy (%1, %2 bytes)").arg(run.offer.type).arg(run.offer.bytes.size()));
  state.runs->start(std::move(run));
}

// The X clipboard's owner is the compositor's window manager (it owns WM_S0 too), not another X program.
bool compositorOwnsXClipboard() {
  xcb_connection_t* connection = x11::qtConnection();
  if (!connection || mirror().clipboardAtom == XCB_NONE) return false;
  const auto owner = [connection](xcb_atom_t selection) -> xcb_window_t {
    const auto reply =
        x11::takeReply(xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    return reply ? reply->owner : XCB_NONE;
  };
  const xcb_window_t clipboard = owner(mirror().clipboardAtom);
  const xcb_window_t manager = owner(x11::internAtom(connection, "WM_S0"));
  const std::uint32_t mask = xcb_get_setup(connection)->resource_id_mask;
  return clipboard != XCB_NONE && manager != XCB_NONE && (clipboard & ~mask) == (manager & ~mask);
}

void takeBackCame() {
  Mirror& state = mirror();
  if (state.takeBackUntil.remainingTimeAsDuration() > takeBackRest) state.takeBackUntil = QDeadlineTimer(takeBackRest);
}

void decide() {
  Mirror& state = mirror();
  if (state.waiting) state.waiting->stop();
  if (!state.pending) return;
  Offer offer = std::move(*state.pending);
  state.pending.reset();
  if (!state.runs) return;
  // The compositor put its own clipboard back into X before it took our copy (sway does whenever its focus moves
  // to an X window, as when the overlay closes): nothing holds the copy then.
  if (!holdsXClipboard()) {
    if (compositorOwnsXClipboard()) startRun(std::move(offer), true);
    return;
  }
  if (xWindowFocused()) return;
  startRun(std::move(offer), false);
}

bool TypesAsked::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t" || !mirror().pending) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST) return false;
  const auto* request = static_cast<const xcb_selection_request_event_t*>(message);
  // Decided once this question is answered (Qt answers it after the filters).
  if (request->selection == clipboard_ && request->target == targets_) QTimer::singleShot(0, qApp, decide);
  return false;
}

void clipboardChanged(QClipboard::Mode mode) {
  if (mode != QClipboard::Clipboard) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  Mirror& state = mirror();
  // What Qt reports as its own is checked with the X server: a refused copy leaves Qt answering with another
  // program's data, which must never go out as ours.
  if (!holdsXClipboard()) {
    // Shortened once every listener of this change has asked. The compositor's own reports say when wl-copy's
    // copy came; X reports a loss before that too (a claim of ours dropped), which is no take-back.
    if (isTakeBack() && !state.watch) QTimer::singleShot(0, qApp, takeBackCame);
    return;
  }
  if (!state.runs) return;
  const QMimeData* data = clipboard->mimeData();
  state.pending = data ? richestOffer(*data) : std::nullopt;
  if (!state.pending) return;
  // Without the question (no wlroots), the focus now decides.
  if (!state.waiting) {
    state.waiting = new QTimer(qApp);
    state.waiting->setSingleShot(true);
    QObject::connect(state.waiting, &QTimer::timeout, qApp, decide);
  }
  state.waiting->start(askedBound);
}

// The application quits: the run still serving ends with it, and the mirror is as before install, so that a
// loop run again or a later application object installs it afresh rather than handing copies to an ended thread.
void uninstall() {
  Mirror& state = mirror();
  state.watch.reset();
  if (state.runs) state.runs->end();
  if (state.filter && qApp) qApp->removeNativeEventFilter(state.filter.get());
  QObject::disconnect(state.followed);
  QObject::disconnect(state.quitting);
  delete state.waiting.data();
  state = Mirror();
}

}  // namespace

void install(std::function<void()> handOverFailed) {
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!application || display::sessionKind() != display::SessionKind::wayland ||
      QGuiApplication::platformName() != QLatin1String("xcb"))
    return;
  Mirror& state = mirror();
  if (state.runs) return;
  state.runs = std::make_unique<Runs>();
  state.handOverFailed = std::move(handOverFailed);
  if (auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>(); x11 && x11->connection()) {
    state.clipboardAtom = x11::internAtom(x11->connection(), "CLIPBOARD");
    state.filter = std::make_unique<TypesAsked>(x11->connection());
    application->installNativeEventFilter(state.filter.get());
  }
  state.followed = QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, application, clipboardChanged);
  state.watch = WaylandSelectionWatch::start(
      [] { QMetaObject::invokeMethod(qApp, selectionChanged, Qt::QueuedConnection); });
  state.quitting = QObject::connect(application, &QCoreApplication::aboutToQuit, application, uninstall);
}

bool handOver(const QMimeData& data) {
  Mirror& state = mirror();
  if (!state.runs || QStandardPaths::findExecutable(QStringLiteral("wl-copy")).isEmpty()) return false;
  std::optional<Offer> offer = richestOffer(data);
  if (!offer) return false;
  // The refused copy's own change waits for no question: X will not ask us for its types.
  state.pending.reset();
  if (state.waiting) state.waiting->stop();
  startRun(std::move(*offer), true);
  return true;
}

bool countsChanges() { return mirror().watch != nullptr; }

std::int64_t changeCount() { return mirror().changes; }

bool isTakeBack() {
  Mirror& state = mirror();
  if (state.takeBackUntil.isForever() || state.takeBackUntil.hasExpired()) return false;
  return qGuiApp && !holdsXClipboard();
}

bool holdsXClipboard() {
  xcb_connection_t* connection = x11::qtConnection();
  if (!connection || mirror().clipboardAtom == XCB_NONE)
    return qGuiApp && QGuiApplication::clipboard()->ownsClipboard();
  const auto owner = x11::takeReply(
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, mirror().clipboardAtom), nullptr));
  if (!owner || owner->owner == XCB_NONE) return false;
  // Every window this connection made carries its resource base.
  const xcb_setup_t* setup = xcb_get_setup(connection);
  return (owner->owner & ~setup->resource_id_mask) == setup->resource_id_base;
}

bool xWindowFocused() {
  xcb_connection_t* connection = x11::qtConnection();
  if (!connection) return true;
  const auto focus = x11::takeReply(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  if (!focus) return true;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  // The compositor gives X no focus (None, or the pointer's root) while a Wayland window holds the keyboard.
  return focus->focus != XCB_NONE && focus->focus != XCB_INPUT_FOCUS_POINTER_ROOT &&
         !(screen && focus->focus == screen->root);
}

std::optional<Offer> richestOffer(const QMimeData& data) {
  const QStringList formats = data.formats();
  for (const char* type : {"image/png", "text/uri-list"}) {
    const QString name = QString::fromLatin1(type);
    if (formats.contains(name) && !data.data(name).isEmpty()) return Offer{name, data.data(name)};
  }
  if (data.hasText() && !data.text().isEmpty())
    return Offer{QStringLiteral("text/plain;charset=utf-8"), data.text().toUtf8()};
  for (const QString& format : formats)
    if (QByteArray bytes = data.data(format); !bytes.isEmpty()) return Offer{format, std::move(bytes)};
  return std::nullopt;
}

}  // namespace pictavo::wayland::WaylandClipboard
