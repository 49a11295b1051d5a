#include "capture/engine/screen_info.h"

#include "capture/engine/capture_platform.h"
#include "platform/display/desktop_coordinates.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThread>

#include <atomic>
#include <memory>

namespace pictavo {
namespace {

std::vector<ScreenInfo> read(display::DisplayServer& server) {
  std::vector<ScreenInfo> result;
  const display::DesktopCoordinates coordinates = display::DesktopCoordinates::current(server);
  for (const auto& screen : coordinates.screens()) {
    ScreenInfo info{screen.monitor.id, coordinates.frame(screen), screen.scale, screen.monitor.name};
    if (screen.monitor.primary) {
      result.insert(result.begin(), info);
    } else {
      result.push_back(info);
    }
  }
  return result;
}

// The screens as last read, kept on the interface thread while the application lives: each read is a round trip
// to the display server, which answers late while it copies out a screen's picture for another caller. Read
// again once the display server or Qt tells of a change.
class KeptScreens : public QObject {
 public:
  explicit KeptScreens(QGuiApplication* application) : QObject(application) {
    connect(application, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
      follow(screen);
      forget();
    });
    connect(application, &QGuiApplication::screenRemoved, this, [this] { forget(); });
    connect(application, &QGuiApplication::primaryScreenChanged, this, [this] { forget(); });
    for (QScreen* screen : QGuiApplication::screens()) follow(screen);
  }

  std::vector<ScreenInfo> screens(const std::shared_ptr<display::DisplayServer>& server) {
    if (server_.owner_before(server) || server.owner_before(server_) || server_.expired()) {
      server_ = server;
      // Told on the server's thread; a change while the screens are read leaves them to be read again.
      watch_ = server->watchScreenChanges([stale = stale_] { stale->store(true); });
      stale_->store(true);
    }
    if (stale_->exchange(false)) screens_ = read(*server);
    return screens_;
  }

 private:
  void follow(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, [this] { forget(); });
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { forget(); });
  }
  void forget() { stale_->store(true); }

  std::weak_ptr<display::DisplayServer> server_;
  display::DisplayServer::Subscription watch_;
  std::shared_ptr<std::atomic<bool>> stale_ = std::make_shared<std::atomic<bool>>(true);
  std::vector<ScreenInfo> screens_;
};

}  // namespace

std::vector<ScreenInfo> ScreenInfo::all() {
  const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
  if (!server) return {};
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!application || QThread::currentThread() != application->thread()) return read(*server);
  static QPointer<KeptScreens> kept;
  if (!kept) kept = new KeptScreens(application);
  return kept->screens(server);
}

std::optional<ScreenInfo> ScreenInfo::holding(const QRectF& rect) {
  std::optional<ScreenInfo> best;
  double bestArea = 0;
  for (const ScreenInfo& screen : all()) {
    const QRectF overlap = screen.frame.intersected(rect);
    const double area = overlap.width() * overlap.height();
    if (!overlap.isEmpty() && area > bestArea) {
      best = screen;
      bestArea = area;
    }
  }
  return best;
}

}  // namespace pictavo
