#pragma once

#include "foundation/actions/permission.h"

#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

struct SystemScreenshotShortcut;

// Whether a permission button asks the system or opens the desktop's settings for it.
enum class OnboardingPermissionAction { ask, openSettings };

// Granted gives openSettings; otherwise a known "can ask" decides; when that cannot be known, a permission
// prompted for before leads to the settings and one never prompted for is asked.
OnboardingPermissionAction choosePermissionAction(bool granted, std::optional<bool> canAsk, bool prompted);

// Everything through which the setup guide and the shell's permission prompts touch the system; the shell
// fills the live value, tests give fakes.
struct OnboardingSystem {
  std::function<bool(Permission)> isGranted;
  // Re-reads the permissions; a change posts "Orbeni.PermissionsChanged".
  std::function<void()> refresh;
  // Microphone and camera: whether the system was not asked yet; none where that cannot be known.
  std::function<std::optional<bool>(Permission)> canAsk;
  std::function<void(Permission)> request;
  std::function<void(const QUrl&)> open;
  std::function<void()> relaunch;
  // Starts an area capture exactly as the Capture Area shortcut does.
  std::function<void()> captureArea;
  std::function<std::vector<SystemScreenshotShortcut>()> screenshotShortcuts;
  // Calls back once after a request: true when the application lost focus to a prompt, false after 1.5 s.
  std::function<void(std::function<void(std::optional<bool>)>)> promptShown;
};

}  // namespace pictavo
