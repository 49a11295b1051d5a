#include "app/settings_installation.h"

#include "app/app_actions.h"
#include "app/app_delegate.h"
#include "app/app_updater.h"
#include "app/app_windows.h"
#include "app/community.h"
#include "app/hot_key_manager.h"
#include "app/launch_at_login_manager.h"
#include "app/observability.h"
#include "app/permission_prompt.h"
#include "app/permissions.h"
#include "app/shell_services.h"
#include "app/shell_text.h"
#include "app/system_screenshot_shortcuts.h"
#include "capture/session/session_services.h"
#include "foundation/presentation/capture_ui.h"
#include "settings/settings_services.h"
#include "settings/settings_window_controller.h"

namespace pictavo {
namespace {

Permission permissionOf(SettingsPermission permission) {
  switch (permission) {
    case SettingsPermission::screenRecording: return Permission::screenRecording;
    case SettingsPermission::eventControl: return Permission::eventControl;
    case SettingsPermission::microphone: return Permission::microphone;
    case SettingsPermission::camera: return Permission::camera;
    case SettingsPermission::inputMonitoring: return Permission::inputMonitoring;
  }
  return Permission::screenRecording;
}

}  // namespace

void installSettings(ShellServices& services) {
  SettingsServices& settings = SettingsServices::shared();
  settings.hotKeys = []() -> HotKeys& { return HotKeyManager::shared(); };
  settings.screenshotShortcuts = readSystemScreenshotShortcuts;
  settings.keyboardSettingsOpener = keyboardSettingsOpener;
  settings.requestQuit = AppDelegate::requestApplicationQuit;
  settings.showWorkWindow = [](QWidget* window) { WorkWindowController(window).showWindow(); };
  settings.workWindowsChanged = [] { AppWindows::shared().refresh(); };

  settings.launchesAtLogin = [] { return LaunchAtLoginManager::shared().isEnabled(); };
  settings.canLaunchAtLogin = [] { return LaunchAtLoginManager::shared().installedProgram().has_value(); };
  settings.setLaunchesAtLogin = [](bool on) {
    // The switch shows what the desktop has; this says why it moved back.
    if (const auto done = LaunchAtLoginManager::shared().setEnabled(on); !done)
      CaptureUI::showError(shellText("Pictavo couldn't change Open at login"),
                           PlatformError::fromPosix(done.error()).message());
  };
  settings.telemetryConfigured = [] { return Observability::shared().configured(); };
  settings.updaterState = [] {
    const AppUpdater& updater = AppUpdater::shared();
    return UpdaterState{updater.isAvailable(), updater.automaticallyChecksForUpdates(), updater.canCheckForUpdates()};
  };
  settings.setAutomaticallyChecksForUpdates = [](bool on) { AppUpdater::shared().setAutomaticallyChecksForUpdates(on); };
  settings.checkForUpdates = [] { AppUpdater::shared().checkForUpdates(); };
  settings.showOnboarding = [] {
    if (const auto& show = ShellServices::shared().showOnboarding) return show();
    notAvailable(shellText("Welcome guide"));
  };
  settings.openCommunity = [] { Community::open(); };
  settings.trackSettingsOpened = [](const QString& section) {
    Observability::shared().track(Observability::Event::settingsOpened, std::nullopt, std::nullopt, section);
  };

  settings.permissionStatus = [](SettingsPermission permission) {
    const Permission shell = permissionOf(permission);
    return PermissionStatus{Permissions::isGranted(shell), Permissions::needsRequest(shell),
                            Permissions::isUnavailable(shell)};
  };
  settings.permissionTitle = [](SettingsPermission permission) { return title(permissionOf(permission)); };
  settings.requestPermission = [](SettingsPermission permission) {
    Permissions::request(permissionOf(permission), [](bool) {});
  };
  settings.permissionAction = [](SettingsPermission permission) {
    PermissionPrompt::turnOn(permissionOf(permission), ShellSettings::shared(), PermissionPrompt::system());
  };
  settings.snapshotPermissions = [] { Permissions::snapshot(); };
  settings.urlExamples = [] {
    std::vector<std::pair<QString, QString>> examples;
    // An example of a mode this desktop cannot do is left out.
    std::vector<QString> unavailable;
    if (const auto& modes = SessionServices::shared().unavailableModes)
      for (const CaptureMode mode : modes()) unavailable.push_back(QStringLiteral("mode=") + rawValue(mode));
    for (const auto& example : AppActions::urlExamples())
      if (std::none_of(unavailable.begin(), unavailable.end(), [&](const QString& mode) { return example.url.contains(mode); }))
        examples.emplace_back(example.url, example.description);
    return examples;
  };

  services.showSettings = [](const QString& section) { SettingsWindowController::shared().show(section); };
}

}  // namespace pictavo
