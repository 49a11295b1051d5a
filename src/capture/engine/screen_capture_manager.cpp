#include "capture/engine/screen_capture_manager.h"

#include "capture/engine/capture_exclusion.h"
#include "capture/engine/capture_platform.h"
#include "capture/engine/capture_setting_keys.h"
#include "capture/engine/own_windows_aside.h"
#include "capture/engine/screen_geometry.h"
#include "capture/engine/shareable_content_cache.h"
#include "foundation/format/rounding.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "platform/display/desktop_coordinates.h"
#include "platform/x11/window_levels.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <unistd.h>

namespace pictavo {
namespace {

constexpr double kMinimumAlpha = 0.05;
constexpr double kMinimumSide = 24;
constexpr double kRaisedMinimumWidth = 120;
constexpr double kRaisedMinimumHeight = 80;
// How long pictures are asked for while the desktop still draws windows set aside: sway draws a window it let
// go of until the layout of the rest is drawn, and each layout waits up to 200 ms for its windows.
constexpr std::chrono::milliseconds kDrawnLimit(2000);
// How long after our windows were first set aside for a picture others of ours that come up meanwhile (an editor
// opening, a card sliding in, a notice) are set aside too and the picture asked for again.
constexpr std::chrono::milliseconds kSettleLimit(2000);

bool hidesDesktopIcons() { return AppSettings::shared().value(CaptureSettingKeys::hideDesktopIcons); }

// One display capture: its own copies of everything it was asked, alive until its completion runs.
struct ScreenRequest {
  std::uint32_t displayID = 0;
  QRectF frame;
  double scale = 1.0;
  bool showsCursor = false;
  bool allowsFallback = true;
  bool hidesIcons = false;
  CaptureExclusion::Pins pins;
  std::int32_t ownPID = 0;
  std::optional<std::chrono::steady_clock::time_point> settleBy;  // set when our windows are first set aside
  std::uint64_t asideMark = 0;  // where our windows stood when it was asked for
  std::function<void(ScreenCaptureManager::ScreenResult)> completion;
};

// The windows on screen now that `filter` leaves out.
std::optional<std::vector<std::uint32_t>> leftOutNow(display::DisplayServer& server, const ContentFilter& filter) {
  const auto live = server.windows(true);
  if (!live) return std::nullopt;
  std::vector<ShareableContent::Window> windows;
  for (const display::TopLevelWindow& w : *live) {
    ShareableContent::Window window;
    window.windowID = w.id;
    window.ownerPID = w.pid;
    windows.push_back(window);
  }
  std::vector<std::uint32_t> out = filter.leftOut(windows);
  std::ranges::sort(out);
  return out;
}

// The picture of one display through `filter`, at `size` pixels. Ownership rules are applied to the windows
// on screen now, so a window opened since the content was read is still left out with its application. One of
// ours that maps while the picture is taken (the overlay that waits for it) would be drawn back in from its own
// contents, which hold what lay under it, our other windows too: then the picture is taken again without it.
std::optional<QImage> grabDisplay(display::DisplayServer& server, const ShareableContent::Display& display,
                                  const ContentFilter& filter, QSize size, bool showsCursor) {
  std::optional<std::vector<std::uint32_t>> leftOut = leftOutNow(server, filter);
  if (!leftOut) return std::nullopt;
  std::optional<QImage> image;
  for (int attempt = 0; attempt < 3; ++attempt) {
    image = server.grabScreen(display.pixels, *leftOut, showsCursor);
    if (!image) return std::nullopt;
    const auto after = leftOutNow(server, filter);
    if (!after || std::ranges::includes(*leftOut, *after)) break;
    leftOut = after;
  }
  if (image && image->size() != size) {
    image = image->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return image;
}

void grabScreenUnfiltered(const std::shared_ptr<ScreenRequest>& request);

// Where windows on screen that stand above every other (override-redirect, kept above, docks) are, in Qt's
// logical coordinates, but those in `ours`: a window of ours still drawn after it was set aside shows under them.
std::vector<QRect> windowsAboveAll(display::DisplayServer& server, const display::DesktopCoordinates& coordinates,
                                   const std::vector<std::uint32_t>& ours) {
  std::vector<QRect> result;
  const auto windows = server.windows(true);
  if (!windows) return result;
  for (const display::TopLevelWindow& w : *windows) {
    if (!(w.overrideRedirect || w.above || w.type == display::WindowType::dock) ||
        std::ranges::find(ours, w.id) != ours.end())
      continue;
    result.push_back(
        ScreenGeometry::flipped(coordinates.toPoints(w.frameGeometry), coordinates.primaryHeight()).toAlignedRect());
  }
  return result;
}

// The picture with our windows set aside stands in for the system screenshot tool; it names its own failure, so
// our windows are blamed only when they kept showing, not when the display or its content could not be read.
void failScreen(const std::shared_ptr<ScreenRequest>& request) {
  if (request->allowsFallback) return grabScreenUnfiltered(request);
  MainQueue::async([request] { request->completion(std::unexpected(ScreenCaptureFailure::unavailable)); });
}

void grabScreenFrom(const std::shared_ptr<ScreenRequest>& request, SharedContent content, bool fromCache,
                    bool hidesIcons);

void completeScreen(const std::shared_ptr<ScreenRequest>& request, ScreenCaptureManager::ScreenResult result) {
  MainQueue::async([request, result = std::move(result)]() mutable { request->completion(std::move(result)); });
}

// Main queue only.
bool ownWindowsShowOver(const ScreenRequest& request) {
  return !CaptureExclusion::ownWindowsOnScreen(CaptureExclusion::ownWindows(), request.pins, request.frame).empty();
}

// A backend that cannot leave windows out takes the place the system tool has as a fallback, under its rule:
// none of the application's windows but pins may show over the screen in the picture. They are taken off the
// screen while the desktop takes it and put back after; a picture that came while one showed anyway (one that
// appeared meanwhile) is thrown away.
void grabScreenUnfiltered(const std::shared_ptr<ScreenRequest>& request) {
  if (!request->allowsFallback) return completeScreen(request, std::unexpected(ScreenCaptureFailure::unavailable));
  MainQueue::async([request] {
    if (!request->settleBy) request->settleBy = std::chrono::steady_clock::now() + kSettleLimit;
    auto aside = std::make_shared<OwnWindowsAside>(OwnWindowsAside::over(request->pins, request->frame));
    aside->whenGone([request, aside] {
      const auto finish = [request, aside](ScreenCaptureManager::ScreenResult result) {
        const bool showed =
            (result || result.error() == ScreenCaptureFailure::ownWindowsOnScreen) && ownWindowsShowOver(*request);
        // One of ours came up meanwhile (an editor opening, a card sliding in, the launch's notice): it is set aside
        // too and the picture asked for again, while those set aside so far stay off. Windows of ours come and go
        // in ordinary use; only ones that keep coming up for the whole time refuse the picture.
        if (showed && std::chrono::steady_clock::now() < *request->settleBy) {
          request->completion = [aside, completion = std::move(request->completion)](auto again) {
            aside->restore();
            completion(std::move(again));
          };
          return grabScreenUnfiltered(request);
        }
        if (showed) result = std::unexpected(ScreenCaptureFailure::ownWindowsOnScreen);
        // Back before the caller goes on: a window it shows now (the overlay with this picture) maps last and
        // keeps the keyboard.
        aside->restore();
        request->completion(std::move(result));
      };
      if (ownWindowsShowOver(*request)) return finish(std::unexpected(ScreenCaptureFailure::ownWindowsOnScreen));
      const QRectF area = ScreenGeometry::flipped(request->frame, ScreenGeometry::mainScreenHeight());
      CapturePlatform::queue().async([request, finish, hidden = aside->ids(), looks = aside->looks(), area] {
        const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
        std::optional<QImage> image;
        bool refused = false;
        bool stillDrawn = false;
        if (server) {
          // Qt saw them unmapped; the desktop may still draw them for a while.
          server->waitUntilGone(hidden);
          const display::DesktopCoordinates coordinates = display::DesktopCoordinates::current(*server);
          if (const display::DesktopCoordinates::Screen* screen = coordinates.screenWithId(request->displayID)) {
            // What the desktop drew decides, not what it says it holds: asked again while it draws them.
            // Asked only with something of ours set aside: a picture with nothing to look for lists nothing.
            const std::vector<QRect> above =
                looks.empty() ? std::vector<QRect>{} : windowsAboveAll(*server, coordinates, hidden);
            const auto until = std::chrono::steady_clock::now() + kDrawnLimit;
            do {
              image = server->grabScreen(screen->monitor.geometry, {}, request->showsCursor);
              stillDrawn = image && OwnWindowsAside::showIn(looks, *image, area, above);
            } while (stillDrawn && std::chrono::steady_clock::now() < until);
            refused = !image && server->refusedLastGrab();
          }
        }
        CapturePlatform::markShortcut("grab.done");
        const QSize size(roundAway(request->frame.width() * request->scale),
                         roundAway(request->frame.height() * request->scale));
        if (image && image->size() != size) image = image->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        MainQueue::async([finish, image = std::move(image), refused, stillDrawn]() mutable {
          if (stillDrawn) return finish(std::unexpected(ScreenCaptureFailure::ownWindowsOnScreen));
          if (!image) return finish(std::unexpected(refused ? ScreenCaptureFailure::refused : ScreenCaptureFailure::unavailable));
          finish(std::move(*image));
        });
      });
    });
  });
}

void grabScreenFresh(const std::shared_ptr<ScreenRequest>& request) {
  const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
  std::optional<ShareableContent> read = server ? ShareableContent::load(*server, true) : std::nullopt;
  SharedContent fresh = read ? std::make_shared<const ShareableContent>(std::move(*read)) : nullptr;
  ShareableContentCache::store(fresh, [request](SharedContent stored) {
    CapturePlatform::markShortcut("content.fresh");
    if (!stored || !stored->display(request->displayID)) return failScreen(request);
    grabScreenFrom(request, stored, false, request->hidesIcons);
  }, request->ownPID);
}

void grabScreenFrom(const std::shared_ptr<ScreenRequest>& request, SharedContent content, bool fromCache,
                    bool hidesIcons) {
  const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
  const ShareableContent::Display* display = content->display(request->displayID);
  if (!server || !display) return failScreen(request);
  const ContentFilter filter = CaptureExclusion::filter(*display, *content, request->pins, hidesIcons, request->ownPID);
  const QSize size(roundAway(request->frame.width() * request->scale), roundAway(request->frame.height() * request->scale));
  std::optional<QImage> image = grabDisplay(*server, *display, filter, size, request->showsCursor);
  CapturePlatform::markShortcut("grab.done");
  if (image) {
    MainQueue::async([request, image = std::move(*image)]() mutable {
      // Taken while another capture had our windows aside: set aside with them and taken again.
      if (OwnWindowsAside::unsettledSince(request->asideMark)) return grabScreenUnfiltered(request);
      request->completion(std::move(image));
    });
    ShareableContentCache::fetch();
    return;
  }
  if (fromCache) {
    ShareableContentCache::invalidate();
    return grabScreenFresh(request);
  }
  // Leaving our windows out needs what lies under them; a bare root with no published background has nothing
  // to show there. Setting them aside for the grab still gives the picture without them.
  failScreen(request);
}

struct WindowRequest {
  std::uint32_t windowID = 0;
  bool showsCursor = false;
  bool includesShadow = false;
  std::function<void(ScreenCaptureManager::WindowImage)> completion;
};

void deliverWindow(const std::shared_ptr<WindowRequest>& request, ScreenCaptureManager::WindowImage result) {
  CapturePlatform::markDelivery("grabbed");
  MainQueue::async([request, result = std::move(result)]() mutable { request->completion(std::move(result)); });
}

// X11 draws no shadows into window pictures and grabs at the window's own size; a grab at another size is
// scaled to it, as a capture framework would draw into the size it is given.
std::optional<QImage> grabWindowAt(display::DisplayServer& server, const WindowRequest& request, QSize size) {
  std::optional<QImage> image = server.grabWindow(request.windowID, request.showsCursor);
  if (image && image->size() != size) image = image->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image;
}

void captureWindowNow(const std::shared_ptr<WindowRequest>& request) {
  const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
  if (!server || !server->capabilities().windowGrabs) return deliverWindow(request, {});
  const display::DesktopCoordinates coordinates = display::DesktopCoordinates::current(*server);

  // The window server's own size for the window, when it is on screen.
  std::optional<QSizeF> reference;
  if (const auto all = server->windows(false)) {
    const auto found = std::ranges::find(*all, request->windowID, &display::TopLevelWindow::id);
    if (found != all->end() && found->viewable) reference = coordinates.toPoints(found->frameGeometry).size();
  }
  SharedContent content = ShareableContentCache::current();
  const ShareableContent::Window* window = content ? content->window(request->windowID) : nullptr;
  if (window && reference && std::abs(window->frame.width() - reference->width()) < 0.5 &&
      std::abs(window->frame.height() - reference->height()) < 0.5) {
    CapturePlatform::markDelivery("list.kept");
  } else {
    // Read for this capture only; the cache keeps what display captures stored.
    std::optional<ShareableContent> read = ShareableContent::load(*server, true);
    content = read ? std::make_shared<const ShareableContent>(std::move(*read)) : nullptr;
    window = content ? content->window(request->windowID) : nullptr;
    CapturePlatform::markDelivery("list.read");
  }
  if (!window) return deliverWindow(request, {});

  double scale = 1.0;
  qint64 bestArea = -1;
  for (const ShareableContent::Display& display : content->displays) {
    const QRectF overlap = display.frame.intersected(window->frame);
    const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width() * overlap.height());
    if (area > bestArea) {
      bestArea = area;
      scale = display.scale;
    }
  }
  const QSize pixelSize(std::max(1, roundAway(window->frame.width() * scale)),
                        std::max(1, roundAway(window->frame.height() * scale)));
  const auto plain = [&] {
    deliverWindow(request, {grabWindowAt(*server, *request, pixelSize), scale, std::nullopt});
  };
  if (!request->includesShadow) return plain();

  const WindowShadowMemory::Key key{window->ownerPID, window->isActive};
  if (const std::optional<QSize> guess = WindowShadowMemory::guess(key, pixelSize, scale)) {
    std::optional<QImage> image = grabWindowAt(*server, *request, *guess);
    if (image) {
      if (auto shape = WindowCaptureGeometry::bodyRect(*image, pixelSize)) {
        CapturePlatform::markDelivery("guess.held");
        return deliverWindow(request, {std::move(image), scale, shape});
      }
    }
    CapturePlatform::markDelivery("guess.missed");
  }
  std::optional<QImage> measured = grabWindowAt(*server, *request, pixelSize);
  CapturePlatform::markDelivery("grab.measured");
  if (!measured) return plain();
  const WindowCaptureGeometry::ShadowPlan plan = WindowCaptureGeometry::shadowPlan(*measured, pixelSize);
  if (const auto* at = std::get_if<WindowCaptureGeometry::CaptureAt>(&plan)) {
    std::optional<QImage> image = grabWindowAt(*server, *request, at->size);
    if (image) {
      if (auto shape = WindowCaptureGeometry::bodyRect(*image, pixelSize)) {
        WindowShadowMemory::remember(key, pixelSize, at->size, scale);
        return deliverWindow(request, {std::move(image), scale, shape});
      }
    }
    return plain();
  }
  if (std::holds_alternative<WindowCaptureGeometry::Whole>(plan)) {
    return deliverWindow(request, {std::move(measured), scale, std::nullopt});
  }
  plain();
}

const std::set<QString>& systemOwners() {
  static const std::set<QString> owners = {
      QStringLiteral("Window Server"), QStringLiteral("Dock"), QStringLiteral("Control Center"),
      QStringLiteral("SystemUIServer"), QStringLiteral("Notification Center"), QStringLiteral("WindowManager"),
      QStringLiteral("TextInputMenuAgent"), QStringLiteral("TextInputSwitcher"), QStringLiteral("Wallpaper"),
      QStringLiteral("loginwindow"), QStringLiteral("screencaptureui")};
  return owners;
}

}  // namespace

ScreenCaptureManager& ScreenCaptureManager::shared() {
  static ScreenCaptureManager* manager = new ScreenCaptureManager();
  return *manager;
}

void ScreenCaptureManager::captureScreen(const ScreenInfo& screen, std::optional<bool> showsCursor, bool allowsFallback,
                                         std::function<void(ScreenResult)> completion) {
  auto request = std::make_shared<ScreenRequest>();
  request->frame = screen.frame;
  request->scale = screen.backingScaleFactor;
  request->showsCursor = showsCursor.value_or(AppSettings::shared().showCursor());
  request->allowsFallback = allowsFallback;
  request->pins = CaptureExclusion::pinWindowNumbers();
  request->hidesIcons = hidesDesktopIcons();
  request->ownPID = ::getpid();
  request->completion = std::move(completion);
  request->asideMark = OwnWindowsAside::mark();
  if (!screen.displayNumber) {
    MainQueue::async([request] { request->completion(std::unexpected(ScreenCaptureFailure::unavailable)); });
    return;
  }
  request->displayID = *screen.displayNumber;
  CapturePlatform::queue().async([request] {
    const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
    if (server && !server->capabilities().leavesWindowsOut) return grabScreenUnfiltered(request);
    SharedContent cached = request->hidesIcons ? nullptr : ShareableContentCache::current();
    if (cached && ShareableContentCache::isUsable(*cached, request->displayID, request->pins, request->ownPID)) {
      CapturePlatform::markShortcut("content.cached");
      return grabScreenFrom(request, cached, true, false);
    }
    grabScreenFresh(request);
  });
}

void ScreenCaptureManager::captureScreenImage(const ScreenInfo& screen, std::optional<bool> showsCursor,
                                              bool allowsFallback,
                                              std::function<void(std::optional<ScreenImage>)> completion) {
  const QSizeF size = screen.frame.size();
  captureScreen(screen, showsCursor, allowsFallback, [size, completion = std::move(completion)](ScreenResult result) {
    if (!result) return completion(std::nullopt);
    completion(ScreenImage{std::move(*result), size});
  });
}

void ScreenCaptureManager::captureWindow(std::uint32_t windowID, std::optional<bool> showsCursor, bool includesShadow,
                                         std::function<void(WindowImage)> completion) {
  auto request = std::make_shared<WindowRequest>();
  request->windowID = windowID;
  request->showsCursor = showsCursor.value_or(AppSettings::shared().showCursor());
  request->includesShadow = includesShadow;
  request->completion = std::move(completion);
  CapturePlatform::queue().async([request] { captureWindowNow(request); });
}

bool ScreenCaptureManager::isListable(int layer, const QString& owner, double width, double height) {
  if (layer == 0) return true;
  if (layer < 0 || layer >= x11::WindowLevel::screenSaver) return false;
  return width >= kRaisedMinimumWidth && height >= kRaisedMinimumHeight && !systemOwners().contains(owner);
}

std::optional<std::vector<ScreenCaptureManager::ListedWindow>> ScreenCaptureManager::listedWindows(
    display::DisplayServer& server) {
  return listedWindows(server, display::DesktopCoordinates::current(server));
}

std::optional<std::vector<ScreenCaptureManager::ListedWindow>> ScreenCaptureManager::listedWindows(
    display::DisplayServer& server, const display::DesktopCoordinates& coordinates) {
  const auto windows = server.windows(true);
  if (!windows) return std::nullopt;
  std::vector<ListedWindow> result;
  const std::int32_t ownPID = ::getpid();
  for (const display::TopLevelWindow& w : *windows) {
    if (!w.pid || *w.pid == ownPID) continue;
    if (w.opacity && *w.opacity < kMinimumAlpha) continue;
    // Model points, bottom-left origin: the flip happens inside the coordinate conversion.
    const QRectF frame = coordinates.toPoints(w.frameGeometry);
    if (frame.width() < kMinimumSide || frame.height() < kMinimumSide) continue;
    // Desktop elements are below every listable level, so they are never offered.
    if (!isListable(x11::windowLevel(w), w.className, frame.width(), frame.height())) continue;
    result.push_back({w, frame});
  }
  return result;
}

std::vector<DetectedWindow> ScreenCaptureManager::visibleWindows(const ScreenInfo& screen) {
  std::vector<DetectedWindow> result;
  const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
  if (!server || !server->capabilities().windowList) return result;
  const auto windows = listedWindows(*server);
  if (!windows) return result;
  for (const auto& [w, frame] : *windows) {
    const QRectF visible = frame.intersected(screen.frame);
    if (visible.isEmpty() || visible.width() < minimumVisibleSide || visible.height() < minimumVisibleSide) continue;
    result.push_back({w.id, w.className, w.title, visible.translated(-screen.frame.topLeft())});
  }
  result.push_back({0, QStringLiteral("Screen"), L10n::localized(QStringLiteral("Full Screen")),
                    QRectF(0, 0, screen.frame.width(), screen.frame.height())});
  return result;
}

}  // namespace pictavo
