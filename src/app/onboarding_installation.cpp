#include "app/onboarding_installation.h"

#include "app/desktop_shortcuts.h"
#include "app/hot_key_manager.h"
#include "app/permission_prompt.h"
#include "app/permissions.h"
#include "app/scrolling_installation.h"
#include "app/shell_services.h"
#include "app/shell_settings.h"
#include "app/whats_new.h"
#include "onboarding/onboarding_services.h"
#include "onboarding/onboarding_window_controller.h"

#include <QCoreApplication>

namespace pictavo {

void installOnboarding(ShellServices& services) {
  OnboardingServices& onboarding = OnboardingServices::shared();
  onboarding.system = [] { return PermissionPrompt::liveSystem(); };
  onboarding.turnOn = [](Permission permission, AppSettings& settings, const OnboardingSystem& system) {
    ShellSettings shell(settings);
    PermissionPrompt::turnOn(permission, shell, system);
  };
  onboarding.missing = [](Permission permission) { return Permissions::missing(permission); };
  onboarding.showMainWindow = [] {
    if (const auto& show = ShellServices::shared().showMainWindow) show(MainPage::home);
  };
  onboarding.markWhatsNewSeen = [] { WhatsNew::markSeen(ShellSettings::shared()); };
  onboarding.desktopBinding = [] {
    const DesktopShortcuts::Desktop desktop = DesktopShortcuts::current();
    return OnboardingServices::DesktopBinding{
        DesktopShortcuts::explanation(desktop),
        DesktopShortcuts::commandList(DesktopShortcuts::entries(HotKeyManager::shared()), desktop,
                                      QCoreApplication::applicationFilePath())};
  };
  onboarding.unavailableActions = unavailableActions;
  services.showOnboarding = [] { OnboardingWindowController::shared().show(); };
}

}  // namespace pictavo
