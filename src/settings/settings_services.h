#pragma once

#include "settings/system_screenshot_shortcut.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace pictavo {

class HotKeys;

// The access the shell checks for, as the settings pages name it.
enum class SettingsPermission { screenRecording, eventControl, microphone, camera, inputMonitoring };

struct PermissionStatus {
  bool granted = true;
  // The desktop can still be asked.
  bool canAsk = false;
  // The desktop offers no way at all to grant it.
  bool unavailable = false;
};

struct UpdaterState {
  // An update feed is configured.
  bool available = false;
  bool automaticallyChecks = false;
  bool canCheck = false;
};

// What the settings window (and the first-run guide beside it) needs of the application shell, which sits
// above it: the shell fills these at start-up. An empty hook means the feature is not in this build.
struct SettingsServices {
  static SettingsServices& shared();

  // The global shortcuts.
  std::function<HotKeys&()> hotKeys;
  // The desktop's own screenshot shortcuts, read now, and what opens its keyboard settings (empty where
  // nothing does).
  std::function<std::vector<SystemScreenshotShortcut>()> screenshotShortcuts;
  std::function<std::function<void()>()> keyboardSettingsOpener;
  // The shell's normal quit path, which may still ask about unsaved work.
  std::function<void()> requestQuit;
  // Registers and shows a work window; a work window went away.
  std::function<void(QWidget* window)> showWorkWindow;
  std::function<void()> workWindowsChanged;

  // General
  std::function<bool()> launchesAtLogin;
  // Only an installed program can be started at login.
  std::function<bool()> canLaunchAtLogin;
  std::function<void(bool)> setLaunchesAtLogin;
  // A telemetry service is configured, so the consents can send something.
  std::function<bool()> telemetryConfigured;
  std::function<UpdaterState()> updaterState;
  std::function<void(bool)> setAutomaticallyChecksForUpdates;
  std::function<void()> checkForUpdates;
  std::function<void()> showOnboarding;
  std::function<void()> openCommunity;
  // The "settings_opened" usage event with its section identifier.
  std::function<void(const QString& section)> trackSettingsOpened;

  // Permissions; a change the shell notices posts "Orbeni.PermissionsChanged".
  std::function<PermissionStatus(SettingsPermission)> permissionStatus;
  std::function<QString(SettingsPermission)> permissionTitle;
  std::function<void(SettingsPermission)> requestPermission;
  // The shell's one permission action: asks the desktop while it still can (remembering that it asked),
  // else explains or opens the desktop's settings for it.
  std::function<void(SettingsPermission)> permissionAction;
  std::function<void()> snapshotPermissions;

  // Automation: the example links (link, what it does).
  std::function<std::vector<std::pair<QString, QString>>()> urlExamples;

  // Parts other subsystems fill: the Sharing page's groups, the spoken-label switch, and whether spoken labels
  // send speech to a voice relay (else it stays on this computer).
  std::function<QList<QWidget*>()> makeSharingGroups;
  std::function<QWidget*()> makeSpokenLabelSwitch;
  std::function<bool()> spokenLabelsUseRelay;

  // Every seam by name, for the start-up check that each is filled or waits for a named subsystem.
  template <class V>
  void forEachHook(V&& visit) {
    visit("hotKeys", hotKeys);
    visit("screenshotShortcuts", screenshotShortcuts);
    visit("keyboardSettingsOpener", keyboardSettingsOpener);
    visit("requestQuit", requestQuit);
    visit("showWorkWindow", showWorkWindow);
    visit("workWindowsChanged", workWindowsChanged);
    visit("launchesAtLogin", launchesAtLogin);
    visit("canLaunchAtLogin", canLaunchAtLogin);
    visit("setLaunchesAtLogin", setLaunchesAtLogin);
    visit("telemetryConfigured", telemetryConfigured);
    visit("updaterState", updaterState);
    visit("setAutomaticallyChecksForUpdates", setAutomaticallyChecksForUpdates);
    visit("checkForUpdates", checkForUpdates);
    visit("showOnboarding", showOnboarding);
    visit("openCommunity", openCommunity);
    visit("trackSettingsOpened", trackSettingsOpened);
    visit("permissionStatus", permissionStatus);
    visit("permissionTitle", permissionTitle);
    visit("requestPermission", requestPermission);
    visit("permissionAction", permissionAction);
    visit("snapshotPermissions", snapshotPermissions);
    visit("urlExamples", urlExamples);
    visit("makeSharingGroups", makeSharingGroups);
    visit("makeSpokenLabelSwitch", makeSpokenLabelSwitch);
    visit("spokenLabelsUseRelay", spokenLabelsUseRelay);
  }
};

// Tells the user that a feature is not part of this build yet.
void settingsNotAvailable(const QString& feature);

}  // namespace pictavo
