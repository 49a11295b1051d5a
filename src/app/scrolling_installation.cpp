#include "app/scrolling_installation.h"

#include "app/permission_prompt.h"
#include "app/permissions.h"
#include "app/shell_text.h"
#include "assistant/tools/mcp_live_interactive_capture.h"
#include "capture/delivery/capture_actions.h"
#include "capture/engine/capture_exclusion.h"
#include "capture/engine/capture_platform.h"
#include "capture/scrolling/scroll_capture_controller.h"
#include "capture/session/session_services.h"
#include "capture/store/capture_store.h"
#include "foundation/clipboard/clipboard_request.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/display/desktop_coordinates.h"
#include "platform/x11/raw_input_reader.h"
#include "platform/x11/wheel_poster.h"

#include <algorithm>

namespace pictavo {

namespace {

using Controller = ScrollCaptureController;

std::optional<display::DesktopCoordinates> desktop() {
  display::DisplayServer* server = CapturePlatform::displayServer();
  if (!server) return std::nullopt;
  return display::DesktopCoordinates::current(*server);
}

bool postWheel(QPointF at, ScrollAxis axis, int clicks) {
  const auto coordinates = desktop();
  if (!coordinates) return false;
  const QPoint pixel = coordinates->toPixels(QRectF(at, QSizeF(1, 1))).topLeft();
  return x11::WheelPoster::post(pixel, axis == ScrollAxis::vertical ? x11::WheelPoster::Direction::down
                                                                     : x11::WheelPoster::Direction::right,
                                clicks);
}

// Only the area is grabbed: the desktop around it, under the mask, plays no part and is never needed.
void grabArea(const ScreenInfo& screen, const QRectF& region, std::function<void(std::optional<QImage>)> done) {
  display::DisplayServer* server = CapturePlatform::displayServer();
  const auto coordinates = desktop();
  if (!server || !coordinates) return MainQueue::async([done] { done(std::nullopt); });
  const QRectF global = region.translated(screen.frame.topLeft());
  const QRect pixels = coordinates->toPixels(global);
  const std::vector<std::uint32_t> leftOut =
      CaptureExclusion::ownWindowsOnScreen(CaptureExclusion::ownWindows(), CaptureExclusion::pinWindowNumbers(), global);
  CapturePlatform::queue().async([server, pixels, leftOut, done = std::move(done)] {
    std::optional<QImage> frame = server->grabScreen(pixels, leftOut, false);
    MainQueue::async([frame = std::move(frame), done] { done(frame); });
  });
}

// The session's wheel: buttons 4 to 7 from the one raw input reader, as lines (X11 has no momentum).
std::shared_ptr<void> watchWheel(std::function<void(const Controller::WheelEvent&)> handler) {
  auto callback = std::make_shared<std::function<void(const Controller::WheelEvent&)>>(std::move(handler));
  std::weak_ptr<std::function<void(const Controller::WheelEvent&)>> weak = callback;
  auto subscription = std::make_shared<x11::RawInputReader::Subscription>(
      x11::RawInputReader::subscribe([weak](const x11::RawInputReader::Button& button) {
        if (!button.pressed || button.button < 4 || button.button > 7) return;
        MainQueue::async([weak, button] {
          auto alive = weak.lock();
          const auto coordinates = desktop();
          if (!alive || !coordinates) return;
          Controller::WheelEvent event;
          event.at = coordinates->toPoints(button.pixel);
          event.dy = button.button == 4 ? 1 : button.button == 5 ? -1 : 0;
          event.dx = button.button == 6 ? 1 : button.button == 7 ? -1 : 0;
          (*alive)(event);
        });
      }));
  return std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>>(std::move(subscription),
                                                                                   std::move(callback));
}

void showEventPermissionNotice() {
  if (Permissions::isUnavailable(Permission::eventControl)) {
    NoticeCenter::shared().show(PermissionPrompt::unavailableNotice(Permission::eventControl));
    return;
  }
  Notice notice;
  notice.style = Notice::Style::info;
  notice.title = L10n::localized(QStringLiteral("Automatic scrolling needs %@"), {title(Permission::eventControl)});
  // X11 has no privacy setting for this: what is missing is the display's XTest extension.
  notice.message = shellText("This display doesn't let Pictavo post scrolling (XTest). This is separate from "
                             "screen capture; manual scrolling works without it.");
  notice.actions = {{shellText("Scroll Manually"), false, [] {}}};
  notice.key = QStringLiteral("permission.events");
  NoticeCenter::shared().show(notice);
}

// Frames must leave the panel and the mask out, and the wheel must be followed: neither works on Wayland.
bool canCapture() {
  display::DisplayServer* server = CapturePlatform::displayServer();
  return server && server->capabilities().leavesWindowsOut && !Permissions::isUnavailable(Permission::eventControl);
}

void showWaylandNotice() {
  Notice notice;
  notice.style = Notice::Style::info;
  notice.title = shellText("Scrolling capture is not available on Wayland");
  notice.message = shellText("Wayland lets no application leave its own windows out of a screen picture or follow "
                             "the wheel, so frames would show the capture's panel. It works in an X11 session.");
  notice.actions = {{shellText("OK"), true, [] {}}};
  NoticeCenter::shared().show(notice);
}

void showWindowsNotListedNotice() {
  Notice notice;
  notice.style = Notice::Style::info;
  notice.title = shellText("Window capture is not available on Wayland");
  notice.message = shellText("Wayland shows no application the other applications' windows, so there is no window to "
                             "pick. Capture an area or the full screen instead; windows can be picked in an X11 session.");
  notice.actions = {{shellText("OK"), true, [] {}}};
  NoticeCenter::shared().show(notice);
}

Controller::Platform livePlatform() {
  Controller::Platform p;
  p.grab = grabArea;
  p.canPostEvents = [] { return Permissions::hasEventControl() && x11::WheelPoster::isAvailable(); };
  p.postScroll = postWheel;
  p.watchWheel = watchWheel;
  p.watchScreens = [](std::function<void()> changed) {
    const auto& watch = SessionServices::shared().watchScreenChanges;
    return watch ? watch(std::move(changed)) : nullptr;
  };
  p.screens = [] { return ScreenInfo::all(); };
  p.listedWindows = [] { return Controller::listedWindows(); };
  p.deliver = [](const CaptureDocument& document, std::optional<AfterCapture> then, std::function<void()> done) {
    CaptureActions::deliver(document, then, ClipboardRequest::begin(), true, CaptureStore::shared(),
                            AppSettings::shared(), [done = std::move(done)](const auto&) { done(); });
  };
  p.confirm = [](const QString& title, const QString& message, const QString& confirmTitle) {
    return CaptureUI::confirm(title, message, confirmTitle);
  };
  p.showEventPermissionNotice = showEventPermissionNotice;
  p.presentError = [](const PlatformError& error) { CaptureUI::present(error); };
  return p;
}

}  // namespace

void installScrollingCapture() {
  Controller::setPlatform(livePlatform());
  SessionServices& session = SessionServices::shared();
  session.startScrolling = [](const ScreenInfo& screen, const QRectF& region, const QImage& first,
                              std::optional<AfterCapture> then) {
    if (!canCapture()) return showWaylandNotice();
    Controller::shared().start(screen, region, first, then);
  };
  session.scrollingActive = [] {
    if (!Controller::shared().isActive()) return false;
    Controller::shared().bringToFront();
    return true;
  };
}

MCPScrollingSession scrollingAssistantSession() {
  MCPScrollingSession s;
  s.isActive = [] { return Controller::shared().isActive(); };
  s.isScrolling = [] { return Controller::shared().isWorking(); };
  s.start = [](std::uint32_t screenID, const QImage& first, const QRectF& region) {
    if (!canCapture()) return false;
    for (const ScreenInfo& screen : ScreenInfo::all()) {
      if (screen.displayNumber != screenID) continue;
      Controller::shared().start(screen, region, first, std::nullopt);
      return true;
    }
    return false;
  };
  s.startAutoScroll = [] { Controller::shared().startAutoScroll(); };
  s.finish = [] { Controller::shared().finishCapture(); };
  s.problem = [] { return Controller::shared().problemText(); };
  return s;
}

bool explainUnavailableMode(CaptureMode mode) {
  const auto& unavailable = SessionServices::shared().unavailableModes;
  const std::vector<CaptureMode> modes = unavailable ? unavailable() : std::vector<CaptureMode>{};
  const bool scrollingFails = mode == CaptureMode::scrolling && !canCapture();
  if (!scrollingFails && std::find(modes.begin(), modes.end(), mode) == modes.end()) return false;
  if (mode == CaptureMode::scrolling) showWaylandNotice();
  else showWindowsNotListedNotice();
  return true;
}

std::set<AppAction> unavailableActions() {
  const auto& unavailable = SessionServices::shared().unavailableModes;
  std::set<AppAction> actions;
  if (unavailable)
    for (const CaptureMode mode : unavailable()) actions.insert(action(mode));
  // Steps are the clicks made in every window, which Wayland shares with no application.
  if (Permissions::isUnavailable(Permission::inputMonitoring)) actions.insert(AppAction::recordSteps);
  return actions;
}

void finishScrollingForQuit(std::function<void(bool)> reply) { Controller::shared().prepareToQuit(std::move(reply)); }

}  // namespace pictavo
