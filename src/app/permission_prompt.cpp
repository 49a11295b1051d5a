#include "app/permission_prompt.h"

#include "app/app_actions.h"
#include "app/system_screenshot_shortcuts.h"
#include "settings/relaunch.h"

#include "app/shell_services.h"
#include "app/shell_text.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/onboarding_prompts.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QTimer>

#include <memory>

namespace pictavo {

namespace PermissionPrompt {
namespace {

void openSettingsFor(Permission permission, const OnboardingSystem& system) {
  if (const std::optional<QUrl> url = Permissions::settingsURL(permission); url && system.open) system.open(*url);
}

}  // namespace

Notice unavailableNotice(Permission permission) {
  Notice notice;
  notice.style = Notice::Style::info;
  notice.title = L10n::localized(QStringLiteral("%@ is not available on Wayland"), {title(permission)});
  notice.message = shellText("Wayland lets no application see or send other applications' clicks and keys, so "
                             "recordings show no clicks or keystrokes and nothing scrolls for you. They work in "
                             "an X11 session.");
  notice.actions = {{shellText("OK"), true, [] {}}};
  return notice;
}

OnboardingSystem liveSystem() {
  OnboardingSystem live;
  live.isGranted = [](Permission permission) { return Permissions::isGranted(permission); };
  live.canAsk = [](Permission permission) -> std::optional<bool> {
    if (permission == Permission::microphone || permission == Permission::camera)
      return Permissions::needsRequest(permission);
    // On Wayland the portal can always be asked again; events and input never.
    if (Permissions::probe().wayland) return Permissions::needsRequest(permission);
    return std::nullopt;
  };
  live.refresh = [] { Permissions::snapshot(); };
  live.request = [](Permission permission) { Permissions::request(permission); };
  live.relaunch = [] { relaunchApplication(); };
  live.captureArea = [] { AppActions::perform(AppAction::captureArea); };
  live.screenshotShortcuts = [] { return readSystemScreenshotShortcuts(); };
  live.open = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  live.promptShown = [](std::function<void(std::optional<bool>)> callback) { watchForReturn(std::move(callback)); };
  return live;
}

OnboardingSystem& system() {
  static OnboardingSystem current = liveSystem();
  return current;
}

OnboardingPermissionAction rowState(Permission permission, ShellSettings& settings, const OnboardingSystem& system) {
  return choosePermissionAction(system.isGranted(permission), system.canAsk(permission),
                                OnboardingPrompts::wasShown(permission, settings.settings()));
}

QString openSettingsTitle(Permission permission, ShellSettings& settings, const OnboardingSystem& system) {
  if (Permissions::isUnavailable(permission)) return shellText("Not Available on Wayland");
  return rowState(permission, settings, system) == OnboardingPermissionAction::ask ? shellText("Turn On…")
                                                                                  : shellText("Open Desktop Settings");
}

OnboardingPermissionAction turnOn(Permission permission, ShellSettings& settings, const OnboardingSystem& system) {
  if (Permissions::isUnavailable(permission)) {
    showNotice(unavailableNotice(permission));
    return OnboardingPermissionAction::openSettings;
  }
  if (rowState(permission, settings, system) == OnboardingPermissionAction::openSettings) {
    openSettingsFor(permission, system);
    return OnboardingPermissionAction::openSettings;
  }
  OnboardingPrompts::markShown(permission, settings.settings());
  system.request(permission);
  if (!system.canAsk(permission) && system.promptShown) {
    system.promptShown([permission, system](std::optional<bool> shown) { handlePromptShown(shown, permission, system); });
  }
  return OnboardingPermissionAction::ask;
}

void present(Permission permission, const QString& title, const QString& message, const QString& dismissTitle,
             const QString& key, ShellSettings& settings, const OnboardingSystem& system,
             std::function<void()> onDismiss) {
  if (Permissions::isUnavailable(permission)) {
    Notice notice = unavailableNotice(permission);
    notice.key = key;
    notice.actions = {{shellText("OK"), true, [onDismiss = std::move(onDismiss)] {
                         if (onDismiss) onDismiss();
                       }}};
    showNotice(notice);
    return;
  }
  Notice notice;
  notice.style = Notice::Style::permission;
  notice.title = title;
  notice.message = message;
  notice.key = key;
  const bool asks = rowState(permission, settings, system) == OnboardingPermissionAction::ask;
  notice.actions = {
      {dismissTitle.isEmpty() ? shellText("Not Now") : dismissTitle, false,
       [onDismiss = std::move(onDismiss)] {
         if (onDismiss) onDismiss();
       }},
      {asks ? shellText("Continue") : shellText("Open Desktop Settings"), true,
       [permission, &settings, system] { turnOn(permission, settings, system); }},
  };
  showNotice(notice);
}

void handlePromptShown(std::optional<bool> shown, Permission permission, const OnboardingSystem& system) {
  if (!shown || *shown) return;
  if (system.isGranted(permission)) return;
  openSettingsFor(permission, system);
}

void watchForReturn(std::function<void(std::optional<bool>)> callback) {
  struct Watch {
    bool finished = false;
    QMetaObject::Connection connection;
    std::function<void(std::optional<bool>)> callback;
    void finish(bool shown) {
      if (finished) return;
      finished = true;
      QObject::disconnect(connection);
      callback(shown);
    }
  };
  auto watch = std::make_shared<Watch>();
  watch->callback = std::move(callback);
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    watch->connection = QObject::connect(app, &QGuiApplication::applicationStateChanged, app,
                                         [watch](Qt::ApplicationState state) {
                                           if (state != Qt::ApplicationActive) watch->finish(true);
                                         });
  }
  QTimer::singleShot(1500, QCoreApplication::instance(), [watch] { watch->finish(false); });
}

}  // namespace PermissionPrompt
}  // namespace pictavo
