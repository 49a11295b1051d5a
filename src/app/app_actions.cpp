#include "app/app_actions.h"

#include "app/observability.h"
#include "app/shell_services.h"
#include "app/shell_text.h"

namespace pictavo::AppActions {
namespace {

void callOrSayMissing(const std::function<void()>& hook, AppAction action) {
  if (hook) hook();
  else notAvailable(title(action));
}

}  // namespace

void capture(CaptureMode mode, std::optional<AfterCapture> then, double delay) {
  if (const auto& start = ShellServices::shared().startCapture) start(mode, then, delay);
  else notAvailable(title(pictavo::action(mode)));
}

void perform(AppAction action) {
  Observability::shared().track(Observability::Event::featureInvoked, action);
  ShellServices& services = ShellServices::shared();
  switch (action) {
    case AppAction::captureArea: return capture(CaptureMode::area, std::nullopt, 0);
    case AppAction::captureWindow: return capture(CaptureMode::window, std::nullopt, 0);
    case AppAction::captureFullscreen: return capture(CaptureMode::fullscreen, std::nullopt, 0);
    case AppAction::captureScrolling: return capture(CaptureMode::scrolling, std::nullopt, 0);
    case AppAction::captureText: return capture(CaptureMode::text, std::nullopt, 0);
    case AppAction::pickColor: return capture(CaptureMode::colorPicker, std::nullopt, 0);
    case AppAction::recordSteps: return callOrSayMissing(services.startStepRecording, action);
    case AppAction::pinClipboard: return callOrSayMissing(services.pinClipboard, action);
    case AppAction::recordScreen: return callOrSayMissing(services.toggleRecording, action);
    case AppAction::phone: return callOrSayMissing(services.showPhoneCapture, action);
    case AppAction::restoreRecentlyClosed: return restoreRecentlyClosed();
    case AppAction::capturePreviousArea:
      if (services.capturePreviousArea) services.capturePreviousArea(std::nullopt, 0);
      else notAvailable(title(action));
      return;
    case AppAction::captureWithTimer:
      return capture(CaptureMode::area, std::nullopt, ShellSettings::shared().selfTimerDelay());
    case AppAction::openHistory:
      if (services.showMainWindow) services.showMainWindow(MainPage::library);
      else notAvailable(title(action));
      return;
    case AppAction::editLastCapture: return editLastCapture();
    case AppAction::togglePins: return callOrSayMissing(services.togglePinsHidden, action);
    case AppAction::openImage: return callOrSayMissing(services.showOpenPanel, action);
    case AppAction::addRecordingMarker: return callOrSayMissing(services.addRecordingMarker, action);
    case AppAction::openClipboard: return callOrSayMissing(services.openClipboard, action);
  }
}

void editLastCapture() {
  ShellServices& services = ShellServices::shared();
  auto nothingYet = [] {
    showToast({shellText("No captures yet"), shellText("Take a screenshot, and this opens it in the editor."),
               QStringLiteral("pencil")});
  };
  if (!services.historyEntries) return nothingYet();
  services.historyEntries([nothingYet](std::optional<std::vector<HistoryEntryRef>> entries) {
    if (!entries || entries->empty()) return nothingYet();
    if (const auto& open = ShellServices::shared().openEditor) open(entries->front().id);
    else notAvailable(title(AppAction::editLastCapture));
  });
}

void restoreRecentlyClosed() {
  const auto& restore = ShellServices::shared().restoreRecentlyClosed;
  if (restore && restore()) return;
  showToast({shellText("Nothing to restore"),
             shellText("Captures you close in the quick overlay can be brought back."),
             QStringLiteral("arrow.uturn.backward")});
}

void setDesktopIconsHidden(bool hidden, ShellSettings& settings) {
  settings.setHideDesktopIcons(hidden);
  if (hidden)
    showToast({shellText("Desktop icons hidden in screenshots"),
               shellText("Screenshots leave out the icons on your desktop."), QStringLiteral("eye.slash")});
  else
    showToast({shellText("Desktop icons shown in screenshots"),
               shellText("Screenshots include the icons on your desktop again."), QStringLiteral("eye")});
}

}  // namespace pictavo::AppActions
