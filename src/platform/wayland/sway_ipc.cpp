#include "platform/wayland/sway_ipc.h"

#include "platform/dispatch/dispatch_queue.h"
#include "platform/display/session_kind.h"
#include "platform/json/json_qt.h"
#include "platform/log/log.h"
#include "platform/x11/xcb_reply.h"

#include <QCoreApplication>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace pictavo::wayland {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::size_t kHeader = sizeof kMagic + 2 * sizeof(std::uint32_t);
// A reply larger than this is no reply of sway's to the messages sent here.
constexpr std::uint32_t kMaxPayload = 16u << 20;

const Log& swayLog() {
  static const Log instance(QStringLiteral("Sway"));
  return instance;
}

bool waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd one{fd, events, 0};
    const int ready = ::poll(&one, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0 && (one.revents & events);
  }
}

bool writeAll(int fd, const char* data, std::size_t size, Clock::time_point deadline) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitFor(fd, POLLOUT, deadline)) return false;
      continue;
    }
    if (n <= 0) return false;
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

bool readAll(int fd, char* data, std::size_t size, Clock::time_point deadline) {
  while (size > 0) {
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitFor(fd, POLLIN, deadline)) return false;
      continue;
    }
    if (n <= 0) return false;
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

// The shortest timeout sway takes; it raises anything below it.
constexpr int kShortestHide = 100;
// sway hides the image when its timer fires and draws the next frame without it: the timer and a frame at
// the slowest rate an output refreshes at, with room for a busy compositor.
constexpr std::chrono::milliseconds kHiddenAfter(kShortestHide + 60);
constexpr std::chrono::milliseconds kIpcBound(1000);

// Seat names that can be written back into a command as they are.
bool plainSeatName(const QString& name) {
  static const QRegularExpression plain(QStringLiteral("^(\\*|[A-Za-z0-9_.-]+)$"));
  return plain.match(name).hasMatch();
}

struct Hiding {
  std::mutex mutex;
  int holders = 0;
  std::map<QString, int> restore;
};

Hiding& hiding() {
  static Hiding instance;
  return instance;
}

using json::Json;

// sway's answer, or null when it is no JSON: every read below then finds nothing.
Json answerOf(const QByteArray& reply) {
  // As deep as a tree of nested containers may go.
  constexpr json::ParseLimits limits{.depth = 1024};
  std::expected<Json, json::ParseRefusal> parsed =
      json::parse(std::string_view(reply.constData(), std::size_t(reply.size())), limits);
  return parsed ? std::move(*parsed) : Json();
}

// The member `key` of `node`, or null when `node` is no object or has none.
const Json& member(const Json& node, const char* key) {
  static const Json none;
  if (!node.is_object()) return none;
  const auto found = node.find(key);
  return found == node.end() ? none : *found;
}

const Json& items(const Json& node) {
  static const Json none = Json::array();
  return node.is_array() ? node : none;
}

int whole(const Json& value) { return value.is_number() ? int(value.get<double>()) : 0; }

QString text(const Json& value) { return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString(); }

}  // namespace

std::unique_ptr<SwayIpc> SwayIpc::connectToSession(std::chrono::milliseconds bound) {
  const char* path = std::getenv("SWAYSOCK");
  if (!path || !*path) return nullptr;
  return connect(path, bound);
}

std::unique_ptr<SwayIpc> SwayIpc::connect(const std::string& socketPath, std::chrono::milliseconds bound) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) return nullptr;
  std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
  const Clock::time_point deadline = Clock::now() + bound;
  for (;;) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return nullptr;
    std::unique_ptr<SwayIpc> ipc(new SwayIpc(fd, bound));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return ipc;
    // A local socket whose queue is full answers EAGAIN: sway keeps only a few connections waiting, and a move
    // given up there left a card where sway had put it.
    if (errno == EAGAIN && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    swayLog().error(QStringLiteral("Cannot reach sway's socket: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    return nullptr;
  }
}

SwayIpc::~SwayIpc() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<QByteArray> SwayIpc::request(Type type, const QByteArray& payload) {
  const Clock::time_point deadline = Clock::now() + bound_;
  QByteArray message(kMagic, sizeof kMagic);
  const std::uint32_t header[2] = {std::uint32_t(payload.size()), std::uint32_t(type)};
  message.append(reinterpret_cast<const char*>(header), sizeof header);
  message.append(payload);
  if (!writeAll(fd_, message.constData(), std::size_t(message.size()), deadline)) return std::nullopt;

  char answer[kHeader];
  if (!readAll(fd_, answer, kHeader, deadline)) return std::nullopt;
  if (std::memcmp(answer, kMagic, sizeof kMagic) != 0) return std::nullopt;
  std::uint32_t length = 0;
  std::uint32_t answered = 0;
  std::memcpy(&length, answer + sizeof kMagic, sizeof length);
  std::memcpy(&answered, answer + sizeof kMagic + sizeof length, sizeof answered);
  if (answered != std::uint32_t(type) || length > kMaxPayload) return std::nullopt;
  QByteArray body(qsizetype(length), Qt::Uninitialized);
  if (!readAll(fd_, body.data(), length, deadline)) return std::nullopt;
  return body;
}

bool SwayIpc::run(const QString& commands) {
  const std::optional<QByteArray> reply = request(runCommand, commands.toUtf8());
  if (!reply) return false;
  const Json results = answerOf(*reply);
  if (items(results).empty()) return false;
  for (const Json& result : items(results)) {
    if (member(result, "success") != true) {
      swayLog().error(QStringLiteral("sway refused \"%1\": %2").arg(commands, text(member(result, "error"))));
      return false;
    }
  }
  return true;
}

namespace {

// The configuration's seat commands, each with the words of the blocks it stands in.
std::vector<QStringList> seatCommands(const QString& config) {
  std::vector<QStringList> commands;
  std::vector<QStringList> blocks;
  for (const QString& raw : config.split(u'\n')) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    if (line == u'}') {
      if (!blocks.empty()) blocks.pop_back();
      continue;
    }
    QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (line.endsWith(u'{')) {
      if (words.back() == u"{") {
        words.removeLast();
      } else {
        words.back().chop(1);
      }
      blocks.push_back(words);
      continue;
    }
    QStringList full;
    for (const QStringList& block : blocks) full += block;
    full += words;
    if (full.size() >= 3 && full[0] == u"seat") commands.push_back(full);
  }
  return commands;
}

QString unquoted(QString word) {
  if (word.size() >= 2 && (word.front() == u'"' || word.front() == u'\'') && word.back() == word.front())
    word = word.mid(1, word.size() - 2);
  return word;
}

}  // namespace

std::map<QString, int> hideCursorTimeouts(const QString& config) {
  std::map<QString, int> timeouts;
  for (const QStringList& command : seatCommands(config)) {
    if (command.size() != 4 || command[2] != u"hide_cursor") continue;
    bool number = false;
    const int value = command[3].toInt(&number);
    if (number && value >= 0) timeouts[unquoted(command[1])] = value;
  }
  return timeouts;
}

bool attachesDevices(const QString& config) {
  return std::ranges::any_of(seatCommands(config), [](const QStringList& command) {
    return command[2] == u"fallback" || command[2] == u"attach";
  });
}

namespace {

void collectXWindows(const Json& node, std::vector<std::uint32_t>& windows) {
  if (const Json& window = member(node, "window"); window.is_number() && window.get<double>() > 0)
    windows.push_back(std::uint32_t(window.get<double>()));
  for (const char* children : {"nodes", "floating_nodes"})
    for (const Json& child : items(member(node, children))) collectXWindows(child, windows);
}

}  // namespace

std::vector<std::uint32_t> xWindowsInTree(const QByteArray& tree) {
  std::vector<std::uint32_t> windows;
  collectXWindows(answerOf(tree), windows);
  return windows;
}

bool waitUntilWindowsGone(const std::vector<std::uint32_t>& windows, std::chrono::milliseconds bound) {
  if (windows.empty()) return true;
  const auto deadline = Clock::now() + bound;
  const std::unique_ptr<SwayIpc> ipc = SwayIpc::connectToSession(std::min(bound, kIpcBound));
  if (!ipc) return true;
  for (;;) {
    const std::optional<QByteArray> tree = ipc->request(SwayIpc::getTree, {});
    if (!tree) return false;
    const std::vector<std::uint32_t> shown = xWindowsInTree(*tree);
    if (std::none_of(windows.begin(), windows.end(), [&](std::uint32_t window) {
          return std::find(shown.begin(), shown.end(), window) != shown.end();
        }))
      return true;
    if (Clock::now() >= deadline) {
      swayLog().warning(QStringLiteral("our windows still show after %1 ms").arg(bound.count()));
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

namespace {

QRect rectOf(const Json& node) {
  const Json& rect = member(node, "rect");
  return QRect(whole(member(rect, "x")), whole(member(rect, "y")), whole(member(rect, "width")),
               whole(member(rect, "height")));
}

}  // namespace

QPoint insideWindowArea(const QByteArray& outputs, const QByteArray& workspaces, QPoint topLeft) {
  const Json screens = answerOf(outputs);
  const Json shownWorkspaces = answerOf(workspaces);
  for (const Json& output : items(screens)) {
    const QRect screen = rectOf(output);
    if (member(output, "active") != true || !screen.contains(topLeft)) continue;
    const QString shown = text(member(output, "current_workspace"));
    for (const Json& workspace : items(shownWorkspaces)) {
      if (text(member(workspace, "name")) != shown) continue;
      const QRect area = rectOf(workspace);
      if (area.isEmpty()) break;
      return QPoint(topLeft.x() - (screen.right() - area.right()), topLeft.y() + (area.top() - screen.top()));
    }
  }
  return topLeft;
}

namespace {

DispatchQueue& placingQueue() {
  static DispatchQueue queue(QStringLiteral("com.tessarine.quensor.sway-place"));
  return queue;
}

// Sway's tree once it shows `window`; none when it did not within 5 s (as long as a busy machine may take to map
// it), once `shown` turned false, or when sway stopped answering.
std::optional<QByteArray> treeOnceShown(SwayIpc& ipc, std::uint32_t window, const std::shared_ptr<const std::atomic<bool>>& shown,
                                        const char* purpose) {
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  for (;;) {
    if (shown && !*shown) return std::nullopt;
    std::optional<QByteArray> tree = ipc.request(SwayIpc::getTree, {});
    if (!tree) return std::nullopt;
    const std::vector<std::uint32_t> windows = xWindowsInTree(*tree);
    if (std::find(windows.begin(), windows.end(), window) != windows.end()) return tree;
    if (Clock::now() >= deadline) {
      swayLog().warning(QStringLiteral("window %1 never showed to be %2").arg(window).arg(QLatin1String(purpose)));
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

QPoint placeInsideWindowArea(SwayIpc& ipc, QPoint topLeft) {
  const std::optional<QByteArray> outputs = ipc.request(SwayIpc::getOutputs, {});
  const std::optional<QByteArray> workspaces = ipc.request(SwayIpc::getWorkspaces, {});
  return outputs && workspaces ? insideWindowArea(*outputs, *workspaces, topLeft) : topLeft;
}

bool floatsIn(const Json& node, std::uint32_t window) {
  if (const Json& id = member(node, "window"); id.is_number() && std::uint32_t(id.get<double>()) == window)
    return text(member(node, "type")) == u"floating_con";
  for (const char* children : {"nodes", "floating_nodes"})
    for (const Json& child : items(member(node, children)))
      if (floatsIn(child, window)) return true;
  return false;
}

}  // namespace

bool floatsInTree(const QByteArray& tree, std::uint32_t window) { return floatsIn(answerOf(tree), window); }

void moveWindowWhenShown(std::uint32_t window, QPoint topLeft, std::shared_ptr<const std::atomic<bool>> shown) {
  if (!std::getenv("SWAYSOCK")) return;
  placingQueue().async([window, topLeft, shown = std::move(shown)] {
    const std::unique_ptr<SwayIpc> ipc = SwayIpc::connectToSession(kIpcBound);
    if (!ipc || !treeOnceShown(*ipc, window, shown, "placed")) return;
    const QPoint place = placeInsideWindowArea(*ipc, topLeft);
    ipc->run(QStringLiteral("[id=%1] move absolute position %2 %3").arg(window).arg(place.x()).arg(place.y()));
  });
}

void raiseAboveWhenShown(std::uint32_t later, std::vector<FloatingPlace> windows,
                         std::shared_ptr<const std::atomic<bool>> shown) {
  if (!std::getenv("SWAYSOCK") || windows.empty()) return;
  placingQueue().async([later, windows = std::move(windows), shown = std::move(shown)] {
    const std::unique_ptr<SwayIpc> ipc = SwayIpc::connectToSession(kIpcBound);
    if (!ipc) return;
    const std::optional<QByteArray> tree = treeOnceShown(*ipc, later, shown, "stacked");
    // Tiled windows stand below every floating one.
    if (!tree || !floatsInTree(*tree, later)) return;
    // Cards a capture set aside meanwhile stand nowhere to raise.
    const std::vector<std::uint32_t> shownNow = xWindowsInTree(*tree);
    QStringList commands;
    for (const FloatingPlace& one : windows) {
      if (std::ranges::find(shownNow, one.window) == shownNow.end()) continue;
      // Floated again, a window goes on top, centred at the size it mapped with.
      const QPoint place = placeInsideWindowArea(*ipc, one.frame.topLeft());
      commands << QStringLiteral("[id=%1] floating disable, floating enable, resize set %2 %3, move absolute position %4 %5")
                      .arg(one.window).arg(one.frame.width()).arg(one.frame.height()).arg(place.x()).arg(place.y());
    }
    if (!commands.isEmpty()) ipc->run(commands.join(QStringLiteral("; ")));
  });
}

bool leaveKeyboardWhenMapped(const QString& instance) {
  // Nothing that a criterion's pattern or sway's parser would read as more than itself.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
  if (!plain.match(instance).hasMatch()) return false;
  const std::unique_ptr<SwayIpc> ipc = SwayIpc::connectToSession(kIpcBound);
  return ipc && ipc->run(QStringLiteral("no_focus [instance=\"^%1$\"]").arg(instance));
}

bool resendPointerPosition(int dx) {
  const std::unique_ptr<SwayIpc> ipc = SwayIpc::connectToSession(kIpcBound);
  // A move looks again for the surface under the pointer and enters it. An action, not a seat setting: it
  // leaves the seat's devices where they are.
  return ipc && ipc->run(QStringLiteral("seat - cursor move %1 0").arg(dx));
}

QString SwayPointerHidden::restoreCommands(const std::map<QString, int>& timeouts) {
  const auto every = timeouts.find(QStringLiteral("*"));
  QStringList commands{QStringLiteral("seat * hide_cursor %1").arg(every == timeouts.end() ? 0 : every->second)};
  for (const auto& [seat, timeout] : timeouts)
    if (seat != u"*" && plainSeatName(seat)) commands << QStringLiteral("seat %1 hide_cursor %2").arg(seat).arg(timeout);
  return commands.join(QStringLiteral("; "));
}

std::unique_ptr<SwayPointerHidden> SwayPointerHidden::hide() {
  Hiding& state = hiding();
  std::lock_guard lock(state.mutex);
  if (state.holders > 0) {
    ++state.holders;
    return std::unique_ptr<SwayPointerHidden>(new SwayPointerHidden);
  }
  const std::unique_ptr<SwayIpc> ipc = SwayIpc::connectToSession(kIpcBound);
  if (!ipc) return nullptr;
  // The user's own timeouts, put back afterwards: sway answers with the configuration it last loaded.
  const std::optional<QByteArray> reply = ipc->request(SwayIpc::getConfig, {});
  if (!reply) return nullptr;
  const QString config = text(member(answerOf(*reply), "config"));
  std::map<QString, int> restore = hideCursorTimeouts(config);
  // sway 1.7 takes every keyboard and pointer off the seat when the first seat setting made at run time
  // finds no seat that devices fall back to; a configuration without any is what seat0 does unasked.
  const QString fallback = attachesDevices(config) ? QString() : QStringLiteral("seat seat0 fallback true; ");
  if (!ipc->run(fallback + QStringLiteral("seat * hide_cursor %1").arg(kShortestHide))) return nullptr;
  // Holders on other threads wait here too: none of them takes its picture before the image is gone.
  std::this_thread::sleep_for(kHiddenAfter);
  state.restore = std::move(restore);
  state.holders = 1;
  return std::unique_ptr<SwayPointerHidden>(new SwayPointerHidden);
}

SwayPointerHidden::~SwayPointerHidden() {
  Hiding& state = hiding();
  std::lock_guard lock(state.mutex);
  if (--state.holders > 0) return;
  const std::unique_ptr<SwayIpc> ipc = SwayIpc::connectToSession(kIpcBound);
  if (!ipc || !ipc->run(restoreCommands(state.restore)))
    swayLog().error(QStringLiteral("The pointer's hiding timeout was not put back."));
}

bool pointerPlaceNeedsAsking() {
  return display::sessionKind() == display::SessionKind::wayland && std::getenv("SWAYSOCK");
}

namespace {

// XWayland's pointer as an X client reads it, over a connection of the nudging thread's own.
class XPointer {
 public:
  static std::shared_ptr<XPointer> open() {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(connection)) {
      xcb_disconnect(connection);
      return nullptr;
    }
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen && roots.rem; ++i) xcb_screen_next(&roots);
    if (!roots.rem) {
      xcb_disconnect(connection);
      return nullptr;
    }
    return std::shared_ptr<XPointer>(new XPointer(connection, roots.data->root, roots.data->width_in_pixels));
  }
  ~XPointer() { xcb_disconnect(connection_); }
  XPointer(const XPointer&) = delete;
  XPointer& operator=(const XPointer&) = delete;

  std::optional<QPoint> place() const {
    const x11::Reply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr));
    if (!reply) return std::nullopt;
    return QPoint(reply->root_x, reply->root_y);
  }
  // Waits until `done` holds for the place, at most `bound`.
  template <typename Done>
  std::optional<QPoint> placeOnce(Done done, std::chrono::milliseconds bound) const {
    const auto deadline = Clock::now() + bound;
    for (;;) {
      const std::optional<QPoint> now = place();
      if (now && done(*now)) return now;
      if (!now || Clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  int width() const { return width_; }

 private:
  XPointer(xcb_connection_t* connection, xcb_window_t root, int width)
      : connection_(connection), root_(root), width_(width) {}
  xcb_connection_t* connection_;
  xcb_window_t root_;
  int width_;
};

// One try: the pointer a pixel aside and back. True once XWayland showed that it saw the move, and so knows where
// the pointer is: sway entered one of its surfaces. A move by nothing is not enough: where XWayland's place is
// already the pointer's, it has nothing to report, and the window mapped there hears no move.
bool nudgeSeen(const XPointer* x) {
  const std::optional<QPoint> before = x ? x->place() : std::nullopt;
  // Away from the right edge, where a move to the right would be held and the way back would leave a pixel short.
  const int dx = before && before->x() >= x->width() / 2 ? -1 : 1;
  if (!resendPointerPosition(dx)) return false;
  const std::optional<QPoint> moved =
      before ? x->placeOnce([&](QPoint now) { return now != *before; }, std::chrono::milliseconds(100)) : std::nullopt;
  resendPointerPosition(-dx);
  if (!moved) return false;
  // The way back is seen too before the windows read the place.
  x->placeOnce([&](QPoint now) { return now == *moved - QPoint(dx, 0); }, std::chrono::milliseconds(500));
  return true;
}

}  // namespace

void resendPointerPositionUntilHeard(PointerHeard heard, std::function<void()> known) {
  if (!pointerPlaceNeedsAsking()) return;
  static DispatchQueue queue(QStringLiteral("com.tessarine.quensor.sway-pointer"));
  constexpr std::chrono::milliseconds kEvery{150};
  constexpr int kNudges = 5000 / 150;
  struct Nudge {
    PointerHeard heard;
    std::function<void()> known;
    std::shared_ptr<XPointer> x;
    int left;
    void operator()() const {
      if (*heard) return;
      if (nudgeSeen(x.get()) && !*heard) {
        *heard = true;
        if (known && QCoreApplication::instance())
          QMetaObject::invokeMethod(QCoreApplication::instance(), known, Qt::QueuedConnection);
        return;
      }
      if (left > 1) queue.asyncAfter(kEvery, Nudge{heard, known, x, left - 1});
    }
  };
  queue.async([heard = std::move(heard), known = std::move(known)] {
    Nudge{heard, known, XPointer::open(), kNudges}();
  });
}

}  // namespace pictavo::wayland
