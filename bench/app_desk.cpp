#include "app_desk.h"

#include "application_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <signal.h>

namespace pictavo::bench {

namespace {
using Clock = std::chrono::steady_clock;
}

QString builtApplication() {
  QDir folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
  for (int up = 0; up < 4; ++up) {
    const QFileInfo candidate(folder.filePath(QStringLiteral("Pictavo")));
    if (candidate.isExecutable()) return candidate.filePath();
    if (!folder.cdUp()) break;
  }
  return {};
}

struct AppDesk::Parts {
  DeskOptions options;
  QString name;
  QString home;
  QProcess server;
  QProcess windowManager;
  QProcessEnvironment environment;
  xcb_connection_t* c = nullptr;
  xcb_screen_t* screen = nullptr;
  xcb_key_symbols_t* symbols = nullptr;
  std::uint8_t xfixesEvent = 0;
  xcb_atom_t clipboard = XCB_ATOM_NONE;
  std::unique_ptr<QProcess> application;
  ApplicationLog log;

  xcb_atom_t atom(const char* atomName) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(atomName), atomName), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return a;
  }

  void key(std::uint8_t type, std::uint32_t keysym) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    xcb_test_fake_input(c, type, codes ? codes[0] : 0, XCB_CURRENT_TIME, screen->root, 0, 0, 0);
    free(codes);
    xcb_flush(c);
  }

  // Paints the root's wallpaper pixmap with the tiles, or with `pixels` when given, and publishes it.
  void publishWallpaper(const std::vector<std::uint32_t>* pixels = nullptr) {
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, std::uint16_t(options.width),
                      std::uint16_t(options.height));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    std::uint32_t colour = 0;
    xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &colour);
    if (pixels) {
      // In bands of rows that fit one request: 32 bits a pixel, as a depth-24 screen's images are.
      const std::size_t rowBytes = std::size_t(options.width) * 4;
      const std::size_t limit = std::size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
      const int band = int(std::max<std::size_t>(1, limit / rowBytes));
      for (int y = 0; y < options.height; y += band) {
        const int rows = std::min(band, options.height - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, std::uint16_t(options.width), std::uint16_t(rows), 0,
                      std::int16_t(y), 0, screen->root_depth, std::uint32_t(rowBytes * std::size_t(rows)),
                      reinterpret_cast<const std::uint8_t*>(pixels->data() + std::size_t(y) * options.width));
      }
    } else {
      for (const DeskTile& tile : options.wallpaper) {
        colour = tile.rgb;
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t area{std::int16_t(tile.x), std::int16_t(tile.y), std::uint16_t(tile.width),
                                   std::uint16_t(tile.height)};
        xcb_poly_fill_rectangle(c, pixmap, gc, 1, &area);
      }
    }
    xcb_free_gc(c, gc);
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP, 32, 1,
                        &pixmap);
    // Kept, not freed: readers of _XROOTPMAP_ID open the pixmap by its id. An earlier one stays until the desk ends.
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    xcb_flush(c);
  }

  // A window the window manager made: a direct child of the root that is not override-redirect.
  bool isFrame(xcb_window_t window) {
    auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool managed = attributes && !attributes->override_redirect;
    free(attributes);
    return managed;
  }
};

AppDesk::AppDesk(DeskOptions options) : p_(std::make_unique<Parts>()) {
  Parts& p = *p_;
  p.options = std::move(options);
  // PICTAVO_BENCH_FIRST_DISPLAY moves the search, so that benchmarks run side by side keep to their own displays.
  int number = p.options.firstDisplay;
  if (const int chosen = qEnvironmentVariableIntValue("PICTAVO_BENCH_FIRST_DISPLAY"); chosen > 0) number = chosen;
  while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) ++number;
  p.name = QStringLiteral(":%1").arg(number);
  const QString screen = QStringLiteral("%1x%2x24").arg(p.options.width).arg(p.options.height);
  p.server.start(QStringLiteral("Xvfb"), QStringList{p.name, QStringLiteral("-screen"), QStringLiteral("0"), screen,
                                                     QStringLiteral("-nolisten"), QStringLiteral("tcp")} +
                                             p.options.serverArguments);
  for (int i = 0; i < 200 && !p.c; ++i) {
    QThread::msleep(50);
    xcb_connection_t* c = xcb_connect(p.name.toUtf8().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
      xcb_disconnect(c);
    } else {
      p.c = c;
    }
  }
  if (!p.c) return;
  p.home = QDir::tempPath() + QStringLiteral("/%1-%2").arg(p.options.homeName).arg(QCoreApplication::applicationPid());
  QDir().mkpath(p.home);
  p.environment = QProcessEnvironment::systemEnvironment();
  p.environment.insert(QStringLiteral("DISPLAY"), p.name);
  if (p.options.prepareHome) p.options.prepareHome(p.home, p.environment);
  p.environment.insert(QStringLiteral("PICTAVO_LOG_STDERR"), QStringLiteral("1"));
  p.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  p.windowManager.setProcessEnvironment(p.environment);
  p.windowManager.start(QStringLiteral("openbox"), {});
  QThread::msleep(1000);
  p.screen = xcb_setup_roots_iterator(xcb_get_setup(p.c)).data;
  p.symbols = xcb_key_symbols_alloc(p.c);
  p.publishWallpaper();
  free(xcb_xfixes_query_version_reply(p.c, xcb_xfixes_query_version(p.c, 5, 0), nullptr));
  p.xfixesEvent = xcb_get_extension_data(p.c, &xcb_xfixes_id)->first_event;
  p.clipboard = p.atom("CLIPBOARD");
  xcb_xfixes_select_selection_input(p.c, p.screen->root, p.clipboard,
                                    XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(p.c, p.screen->root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(p.c);
}

AppDesk::~AppDesk() {
  Parts& p = *p_;
  quitApplication();
  if (p.symbols) xcb_key_symbols_free(p.symbols);
  if (p.c) xcb_disconnect(p.c);
  p.windowManager.kill();
  p.windowManager.waitForFinished();
  p.server.terminate();
  p.server.waitForFinished();
  if (!p.home.isEmpty()) {
    // The application's log outlives the run, for a failed step.
    const QString kept = QDir::tempPath() + QLatin1Char('/') + p.options.keptLog;
    QFile::remove(kept);
    QFile::copy(p.log.file(), kept);
    QDir(p.home).removeRecursively();
  }
}

bool AppDesk::ok() const { return p_->c != nullptr; }
const QProcessEnvironment& AppDesk::environment() const { return p_->environment; }
const QString& AppDesk::home() const { return p_->home; }

void AppDesk::chord(std::initializer_list<std::uint32_t> modifiers, std::uint32_t keysym) {
  for (auto m : modifiers) p_->key(XCB_KEY_PRESS, m);
  p_->key(XCB_KEY_PRESS, keysym);
  p_->key(XCB_KEY_RELEASE, keysym);
  for (auto m : modifiers) p_->key(XCB_KEY_RELEASE, m);
}

void AppDesk::type(const char* text) {
  for (const char* c = text; *c; ++c) chord({}, std::uint32_t(*c));
}

void AppDesk::moveTo(int x, int y) {
  xcb_test_fake_input(p_->c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, p_->screen->root, std::int16_t(x),
                      std::int16_t(y), 0);
  xcb_flush(p_->c);
}

void AppDesk::button(bool down) {
  xcb_test_fake_input(p_->c, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, p_->screen->root, 0,
                      0, 0);
  xcb_flush(p_->c);
}

void AppDesk::drag(int x0, int y0, int x1, int y1) {
  moveTo(x0, y0);
  button(true);
  for (int step = 1; step <= 8; ++step) moveTo(x0 + (x1 - x0) * step / 8, y0 + (y1 - y0) * step / 8);
  button(false);
}

void AppDesk::publishWallpaper(const std::vector<std::uint32_t>& pixels) {
  if (p_->c && pixels.size() == std::size_t(p_->options.width) * std::size_t(p_->options.height))
    p_->publishWallpaper(&pixels);
}

void AppDesk::takeClipboard() {
  QProcess xclip;
  xclip.setProcessEnvironment(p_->environment);
  xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard")});
  xclip.write("bench");
  xclip.closeWriteChannel();
  xclip.waitForFinished(5000);
  // Let the application hear of the new owner first: a copy asked for before that is refused as stale.
  QThread::msleep(300);
  drainEvents();
}

void AppDesk::drainEvents() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(p_->c)) free(event);
}

bool AppDesk::waitFor(Seen kind, std::optional<std::chrono::milliseconds> limit) {
  Parts& p = *p_;
  const auto until = Clock::now() + limit.value_or(p.options.waitLimit);
  pollfd fd{xcb_get_file_descriptor(p.c), POLLIN, 0};
  while (Clock::now() < until) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(p.c)) {
      const std::uint8_t type = event->response_type & 0x7f;
      bool match = false;
      if (type == XCB_MAP_NOTIFY) {
        const bool unmanaged = reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
        match = (kind == Seen::overlayMapped && unmanaged) || (kind == Seen::windowMapped && !unmanaged);
      } else if (type == XCB_UNMAP_NOTIFY) {
        const xcb_window_t window = reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window;
        match = kind == Seen::overlayUnmapped || (kind == Seen::windowUnmapped && p.isFrame(window));
      } else if (kind == Seen::clipboardOwner && type == p.xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        match = true;
      }
      free(event);
      if (match) return true;
    }
    ::poll(&fd, 1, 5);
  }
  return false;
}

bool AppDesk::launch(const QStringList& wrapper, const QString& listensAt) {
  Parts& p = *p_;
  quitApplication();
  p.application = std::make_unique<QProcess>();
  p.application->setProcessEnvironment(p.environment);
  p.log.restart(p.home + QStringLiteral("/application.log"));
  p.application->setProcessChannelMode(QProcess::MergedChannels);
  p.application->setStandardOutputFile(p.log.file());
  QStringList arguments = wrapper + QStringList{builtApplication(), QStringLiteral("--autostart")};
  p.application->start(arguments.takeFirst(), arguments);
  if (!p.application->waitForStarted(30000)) return false;
  if (!listensAt.isEmpty()) {
    for (int i = 0; i < 600 && !QFileInfo::exists(listensAt); ++i) QThread::msleep(100);
  }
  // The launch registers the shortcuts at once and warms the overlay (and the text models) a little later.
  QThread::msleep(3000);
  drainEvents();
  return listensAt.isEmpty() || QFileInfo::exists(listensAt);
}

bool AppDesk::ensureRunning() {
  return (p_->application && p_->application->state() == QProcess::Running) || launch();
}

void AppDesk::quitApplication() {
  Parts& p = *p_;
  if (!p.application) return;
  if (pid() != p.application->processId()) ::kill(pid_t(pid()), SIGTERM);
  p.application->terminate();
  if (!p.application->waitForFinished(10000)) p.application->kill();
  p.application.reset();
}

qint64 AppDesk::pid() const {
  const Parts& p = *p_;
  if (!p.application) return 0;
  QList<qint64> queue{p.application->processId()};
  for (int seen = 0; seen < queue.size() && seen < 64; ++seen) {
    const qint64 id = queue[seen];
    if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(id)).canonicalFilePath() == builtApplication()) return id;
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(id));
    if (!children.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& child : children.readAll().split(' ')) {
      if (!child.trimmed().isEmpty()) queue << child.trimmed().toLongLong();
    }
  }
  return p.application->processId();
}

std::optional<double> AppDesk::loggedUsable(std::chrono::milliseconds limit) { return p_->log.usable(limit); }

std::optional<QByteArray> AppDesk::pictavo(const QStringList& arguments, int limitMs) {
  // The application answers as the command when started under that name.
  const QString command = p_->home + QStringLiteral("/bin/pictavo");
  if (!QFileInfo(command).isSymLink()) {
    QDir().mkpath(p_->home + QStringLiteral("/bin"));
    QFile::link(builtApplication(), command);
  }
  QProcess process;
  process.setProcessEnvironment(p_->environment);
  process.start(command, arguments);
  if (!process.waitForFinished(limitMs) || process.exitCode() != 0) {
    process.kill();
    process.waitForFinished();
    return std::nullopt;
  }
  return process.readAllStandardOutput();
}

}  // namespace pictavo::bench
