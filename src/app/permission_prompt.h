#pragma once

#include "app/permissions.h"
#include "app/shell_services.h"
#include "app/shell_settings.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace pictavo {

// What a permission row's button does.
enum class OnboardingPermissionAction { ask, openSettings };

// Granted gives openSettings; otherwise a known "can ask" decides; when that cannot be known, a permission
// asked for before leads to the settings and one never asked for is asked.
OnboardingPermissionAction decide(bool granted, std::optional<bool> canAsk, bool prompted);

// The callbacks through which the prompt reaches the system.
struct OnboardingSystem {
  std::function<bool(Permission)> isGranted;
  std::function<std::optional<bool>(Permission)> canAsk;
  std::function<void(Permission)> request;
  std::function<void(const QUrl&)> open;
  std::function<void(std::function<void(std::optional<bool>)>)> promptShown;
};

// One treatment for a missing permission: an explanatory notice whose button asks the system or opens the
// settings page for it.
namespace PermissionPrompt {

OnboardingSystem& system();
OnboardingSystem liveSystem();

inline const QString promptedKey = QStringLiteral("Orbeni.OnboardingPrompted");

OnboardingPermissionAction rowState(Permission permission, ShellSettings& settings, const OnboardingSystem& system);
QString openSettingsTitle(Permission permission, ShellSettings& settings, const OnboardingSystem& system);
OnboardingPermissionAction turnOn(Permission permission, ShellSettings& settings, const OnboardingSystem& system);
void present(Permission permission, const QString& title, const QString& message, const QString& dismissTitle,
             const QString& key, ShellSettings& settings, const OnboardingSystem& system,
             std::function<void()> onDismiss = {});
void markPrompted(Permission permission, ShellSettings& settings);
// What the prompt says of a permission the desktop cannot grant at all (events and input on Wayland).
Notice unavailableNotice(Permission permission);
bool wasPrompted(Permission permission, ShellSettings& settings);
// Calls back once: true as soon as the application loses focus, false after 1.5 s without that.
void watchForReturn(std::function<void(std::optional<bool>)> callback);
void handlePromptShown(std::optional<bool> shown, Permission permission, const OnboardingSystem& system);

}  // namespace PermissionPrompt
}  // namespace pictavo
