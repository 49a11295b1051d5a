#include "capture/session/session_services.h"

#include "capture/delivery/capture_actions.h"
#include "capture/delivery/delivery_hooks.h"
#include "capture/engine/capture_platform.h"
#include "capture/session/model/instant_text.h"
#include "capture/session/session_x11.h"
#include "capture/store/capture_document.h"
#include "capture/store/capture_store.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "foundation/widgets/feedback/toast.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/notifications/notification_center.h"

namespace pictavo {
namespace {

QString sessionText(const char* english) { return L10n::localized(QString::fromUtf8(english)); }

std::optional<QString> optionalDetail(const QString& detail) {
  return detail.isEmpty() ? std::nullopt : std::optional<QString>(detail);
}

void showOwnWindowsNotice(std::function<void()> retry) {
  Notice notice;
  notice.style = Notice::Style::error;
  notice.title = sessionText("Couldn't capture this screen");
  // The one cause of this failure on every desktop: our windows, set aside for the picture, kept showing.
  notice.message = sessionText("Pictavo's own windows kept showing over this display while the desktop took its "
                               "picture. Close Pictavo's windows on this display, then try again.");
  notice.actions.push_back({sessionText("Close"), false, [] {}});
  notice.actions.push_back({sessionText("Try Again"), true, std::move(retry)});
  notice.key = QStringLiteral("capture.failed");
  NoticeCenter::shared().show(notice);
}

std::shared_ptr<void> watchScreens(std::function<void()> onChange) {
  const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
  if (!server) return nullptr;
  auto callback = std::make_shared<std::function<void()>>(std::move(onChange));
  std::weak_ptr<std::function<void()>> weak = callback;
  auto subscription = server->watchScreenChanges([weak] {
    MainQueue::async([weak] {
      if (auto alive = weak.lock()) (*alive)();
    });
  });
  // Both go together: the callback dies with the subscription.
  return std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<std::function<void()>>>>(
      std::move(subscription), std::move(callback));
}

}  // namespace

SessionServices SessionServices::defaults() {
  SessionServices s;
  s.screens = [] { return ScreenInfo::all(); };
  s.pointerLocation = [] { return SessionX11::pointerLocation(); };
  s.cursorSnapshot = [](const ScreenInfo& screen, QPointF pointer) {
    return SessionX11::cursorSnapshot(screen.frame, screen.backingScaleFactor, pointer);
  };
  s.visibleWindows = [](const ScreenInfo& screen) { return ScreenCaptureManager::shared().visibleWindows(screen); };
  s.grabScreen = [](const ScreenInfo& screen, bool showsCursor,
                    std::function<void(ScreenCaptureManager::ScreenResult)> completion) {
    ScreenCaptureManager::shared().captureScreen(screen, showsCursor, true, std::move(completion));
  };
  s.grabWindow = [](std::uint32_t window, bool showsCursor, bool shadow,
                    std::function<void(ScreenCaptureManager::WindowImage)> completion) {
    ScreenCaptureManager::shared().captureWindow(window, showsCursor, shadow, std::move(completion));
  };
  s.inputFocus = [] { return SessionX11::inputFocus(); };
  s.focusWindow = [](std::uint32_t window) { SessionX11::focusWindow(window); };
  s.watchScreenChanges = watchScreens;
  s.hasCompositor = [] { return SessionX11::hasCompositor(); };
  s.drawDirectly = [](std::uint32_t window) {
    if (const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer())
      server->drawDirectly(window);
  };
  s.leavesOwnWindowsOut = [] {
    const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
    return !server || server->capabilities().leavesWindowsOut;
  };
  s.unavailableModes = [] {
    std::vector<CaptureMode> modes;
    const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
    if (!server) return modes;
    const display::DisplayCapabilities can = server->capabilities();
    if (!can.windowList) modes.push_back(CaptureMode::window);
    if (!can.leavesWindowsOut) modes.push_back(CaptureMode::scrolling);
    return modes;
  };

  s.deliver = [](const CaptureDocument& document, std::optional<AfterCapture> then, const ClipboardRequest& clipboard,
                 bool autoBeautify) {
    CaptureActions::deliver(document, then, clipboard, autoBeautify, CaptureStore::shared(), AppSettings::shared());
  };
  s.record = [](const CaptureDocument& document, std::function<void(std::optional<PlatformError>)> completion) {
    CaptureStore::shared().save(document, [id = document.id, completion = std::move(completion)](
                                              std::expected<void, StoreError> saved) {
      MainQueue::async([id, saved, completion] {
        if (!saved) return completion(toPlatformError(saved.error()));
        NotificationCenter::defaultCenter().post(CaptureStore::completedNotification, QVariant::fromValue(id));
        completion(std::nullopt);
      });
    });
  };
  s.pin = [](const QImage& image, const QRectF& screenRect, const QUuid& documentID) {
    if (const auto& pin = DeliveryHooks::shared().pin) return pin(image, screenRect.size(), documentID, screenRect);
    CaptureActions::pinImage(image, screenRect.size(), documentID);
  };
  s.copyText = [](const QImage& image, const ClipboardRequest& ticket) {
    InstantText::copyText(image, {}, ticket, image, instantTextFeedback());
  };

  s.showToast = [](const QString& title, const QString& detail, const QString& symbol, double seconds) {
    Toast::show(title, optionalDetail(detail), symbol, seconds);
  };
  s.hideToast = [] { Toast::hide(); };
  s.presentError = [](const PlatformError& error) { CaptureUI::present(error); };
  s.showCaptureFailure = [](bool ownWindows, std::function<void()> retry) {
    if (ownWindows) return showOwnWindowsNotice(std::move(retry));
    CaptureUI::showCaptureFailed(std::move(retry));
  };
  s.notAvailable = [](const QString& feature) {
    Toast::show(sessionText("Not available yet"), feature, QStringLiteral("exclamationmark.triangle"));
  };
  return s;
}

InstantText::Feedback SessionServices::instantTextFeedback() {
  InstantText::Feedback feedback;
  feedback.showToast = [](const QString& title, const QString& detail, const QString& symbol,
                          std::vector<InstantText::ToastAction> actions) {
    std::vector<NoticeAction> buttons;
    for (auto& action : actions) buttons.push_back({action.title, false, action.run});
    Toast::show(title, optionalDetail(detail), symbol, 2, buttons);
  };
  feedback.showRecognizedText = [](const QImage& picture) {
    if (const auto& show = SessionServices::shared().showRecognizedText) return show(picture);
    SessionServices::shared().notAvailable(sessionText("Recognized text"));
  };
  return feedback;
}

SessionServices& SessionServices::shared() {
  static SessionServices services = defaults();
  return services;
}

}  // namespace pictavo
