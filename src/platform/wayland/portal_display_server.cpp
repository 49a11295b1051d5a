#include "platform/wayland/portal_display_server.h"

#include "platform/wayland/portal_bus.h"
#include "platform/wayland/sway_ipc.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <cstdlib>

namespace pictavo::wayland {
namespace {

// A stable number for a screen across calls and reorderings: its name's FNV-1a hash, never 0.
std::uint32_t screenNumber(const QString& name) {
  std::uint32_t hash = 2166136261u;
  for (const char c : name.toUtf8()) {
    hash ^= std::uint8_t(c);
    hash *= 16777619u;
  }
  return hash == 0 ? 1 : hash;
}

// Follows Qt's screens on the interface thread and reports every change of the arrangement.
class ScreenFollower : public QObject {
 public:
  explicit ScreenFollower(std::function<void()> onChange) : onChange_(std::move(onChange)) {}

  void follow() {
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
      watch(screen);
      onChange_();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, [this] { onChange_(); });
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] { onChange_(); });
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
  }

 private:
  void watch(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, [this] { onChange_(); });
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, [this] { onChange_(); });
  }
  std::function<void()> onChange_;
};

// Grabs run on several threads; each learns of its own last answer.
thread_local bool lastGrabRefused = false;

}  // namespace

PortalDisplayServer::PortalDisplayServer(PortalBus& bus, PortalScreenshot::FileRules rules)
    : bus_(bus), rules_(std::move(rules)) {}

std::vector<PortalDisplayServer::LaidOutScreen> PortalDisplayServer::layout() const {
  std::vector<LaidOutScreen> result;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return result;
  const QScreen* primary = QGuiApplication::primaryScreen();
  int place = 0;
  for (QScreen* screen : QGuiApplication::screens()) {
    ++place;
    const QRect logical = screen->geometry();
    const double scale = screen->devicePixelRatio();
    display::Monitor monitor;
    monitor.id = screenNumber(screen->name());
    monitor.name = displayName(screen->manufacturer(), screen->model(), place);
    monitor.geometry = QRect(logical.topLeft(), QSize(int(std::lround(logical.width() * scale)),
                                                      int(std::lround(logical.height() * scale))));
    monitor.primary = screen == primary;
    result.push_back({monitor, logical});
  }
  return result;
}

QString PortalDisplayServer::displayName(const QString& manufacturer, const QString& model, int place) {
  const QString maker = manufacturer.simplified();
  QString name = model.simplified();
  if (!maker.isEmpty() && !name.startsWith(maker, Qt::CaseInsensitive)) name = (maker + u' ' + name).trimmed();
  return name.isEmpty() ? QStringLiteral("Display %1").arg(place) : name;
}

std::vector<display::Monitor> PortalDisplayServer::monitors() {
  std::vector<display::Monitor> result;
  for (const LaidOutScreen& screen : layout()) result.push_back(screen.monitor);
  return result;
}

std::optional<QImage> PortalDisplayServer::cut(const QImage& desktop, const std::vector<LaidOutScreen>& screens,
                                               const QRect& area) {
  if (desktop.isNull() || screens.empty() || area.isEmpty()) return std::nullopt;
  // The monitor `area` lies on; a grab is never asked across screens.
  const LaidOutScreen* on = nullptr;
  QRect bounds;
  for (const LaidOutScreen& screen : screens) {
    bounds = bounds.united(screen.logical);
    if (!on && screen.monitor.geometry.contains(area)) on = &screen;
  }
  if (!on || bounds.isEmpty()) return std::nullopt;
  const QRect& pixels = on->monitor.geometry;
  const double toLogicalX = double(on->logical.width()) / pixels.width();
  const double toLogicalY = double(on->logical.height()) / pixels.height();
  const double toImageX = double(desktop.width()) / bounds.width();
  const double toImageY = double(desktop.height()) / bounds.height();
  const double left = (on->logical.x() + (area.x() - pixels.x()) * toLogicalX - bounds.x()) * toImageX;
  const double top = (on->logical.y() + (area.y() - pixels.y()) * toLogicalY - bounds.y()) * toImageY;
  const QRect source(int(std::lround(left)), int(std::lround(top)),
                     int(std::lround(area.width() * toLogicalX * toImageX)),
                     int(std::lround(area.height() * toLogicalY * toImageY)));
  if (!desktop.rect().contains(source)) return std::nullopt;
  QImage part = desktop.copy(source);
  if (part.size() != area.size()) part = part.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return part;
}

std::optional<QImage> PortalDisplayServer::grabScreen(const QRect& area, const std::vector<std::uint32_t>& leftOut,
                                                      bool showsCursor, display::BareDesktop) {
  lastGrabRefused = false;
  if (!leftOut.empty()) return std::nullopt;
  const std::vector<LaidOutScreen> screens = layout();
  // A compositor without a cursor plane (headless, or a GPU without one) draws its pointer into every frame,
  // so no portal request leaves it out; sway at least can be asked to hide it for the picture.
  const std::unique_ptr<SwayPointerHidden> hidden = showsCursor ? nullptr : SwayPointerHidden::hide();
  PortalScreenshot::Result desktop = PortalScreenshot::take(bus_, PortalRequest::kDefaultBound, rules_);
  if (!desktop) {
    lastGrabRefused = desktop.error() == PortalScreenshot::Failure::refused;
    return std::nullopt;
  }
  return cut(*desktop, screens, area);
}

bool PortalDisplayServer::refusedLastGrab() const { return lastGrabRefused; }

// sway takes an unmapped X window off its tree, and out of its frames, some time after XWayland reported the
// unmap: the picture is asked for once sway says they are gone.
void PortalDisplayServer::waitUntilGone(const std::vector<std::uint32_t>& windows) {
  waitUntilWindowsGone(windows, std::chrono::seconds(1));
}

std::optional<int> PortalDisplayServer::cursorSize() {
  const char* size = std::getenv("XCURSOR_SIZE");
  if (!size) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(size, &end, 10);
  if (end == size || *end != '\0' || value <= 0 || value > 512) return std::nullopt;
  return int(value);
}

display::DisplayServer::Subscription PortalDisplayServer::watchScreenChanges(std::function<void()> onChange) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  auto* follower = new ScreenFollower(std::move(onChange));
  follower->moveToThread(qApp->thread());
  QMetaObject::invokeMethod(follower, [follower] { follower->follow(); }, Qt::QueuedConnection);
  // deleteLater may be asked from any thread; the follower goes on the interface thread.
  return std::shared_ptr<void>(follower, [](void* f) { static_cast<ScreenFollower*>(f)->deleteLater(); });
}

}  // namespace pictavo::wayland
