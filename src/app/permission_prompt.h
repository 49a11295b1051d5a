#pragma once

#include "app/permissions.h"
#include "app/shell_services.h"
#include "app/shell_settings.h"
#include "onboarding/onboarding_system.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace pictavo {

// One treatment for a missing permission: an explanatory notice whose button asks the system or opens the
// settings page for it.
namespace PermissionPrompt {

OnboardingSystem& system();
OnboardingSystem liveSystem();

OnboardingPermissionAction rowState(Permission permission, ShellSettings& settings, const OnboardingSystem& system);
QString openSettingsTitle(Permission permission, ShellSettings& settings, const OnboardingSystem& system);
OnboardingPermissionAction turnOn(Permission permission, ShellSettings& settings, const OnboardingSystem& system);
void present(Permission permission, const QString& title, const QString& message, const QString& dismissTitle,
             const QString& key, ShellSettings& settings, const OnboardingSystem& system,
             std::function<void()> onDismiss = {});
// What the prompt says of a permission the desktop cannot grant at all (events and input on Wayland).
Notice unavailableNotice(Permission permission);
// Calls back once: true as soon as the application loses focus, false after 1.5 s without that.
void watchForReturn(std::function<void(std::optional<bool>)> callback);
void handlePromptShown(std::optional<bool> shown, Permission permission, const OnboardingSystem& system);

}  // namespace PermissionPrompt
}  // namespace pictavo
