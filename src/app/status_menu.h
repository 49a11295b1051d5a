#pragma once

#include "capture/store/capture_entry.h"
#include "foundation/actions/app_action.h"
#include "foundation/actions/capture_mode.h"

#include <QDateTime>
#include <QKeySequence>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class QAction;
class QIcon;
class QMenu;

namespace pictavo {

// The tray menu, rebuilt from what the application is doing each time it is about to open. Main thread only.
namespace StatusMenu {

// Everything the menu depends on; `gather()` reads it from the running application.
struct State {
  CaptureActivity activity;
  bool screenAccess = true;
  // The newest captures (none: the history is still loading).
  std::optional<std::vector<CaptureEntry>> recent;
  std::optional<CaptureEntry> latestRecording;
  QDateTime now;
  bool hasPreviousArea = false;
  bool showCursor = false;
  bool recordingBusy = false;
  bool canSelectRecording = false;
  bool canOpenRecording = false;
  // None when the pins are not part of this build.
  std::optional<int> pinCount;
  bool pinsHidden = false;
  int lockedPins = 0;
  // None when the quick panel is not part of this build.
  std::optional<bool> canRestoreRecentlyClosed;
  bool stepControls = false;
  bool updaterAvailable = false;
  bool canCheckForUpdates = false;
  // Bound and registered shortcuts, shown as key equivalents.
  std::map<AppAction, KeyCombo> keys;
  // The desktop binds the keys to our commands (Wayland): an item shows them.
  bool shortcutCommands = false;
  // Capture actions this desktop cannot do (Window and Scrolling without a window list on Wayland): not offered.
  std::set<AppAction> unavailable;
};

// What the menu's items do; the controller fills these with the live operations.
struct Targets {
  std::function<void(AppAction)> perform;
  std::function<void()> showRecentStrip;
  std::function<void()> grantScreenRecording;
  std::function<void(double seconds)> captureAfterDelay;
  std::function<void()> toggleShowCursor;
  std::function<void()> toggleStepPause;
  std::function<void()> finishSteps;
  std::function<void(bool gif)> beginRecordingSelection;
  std::function<void()> openLatestRecording;
  std::function<void()> closeAllPins;
  std::function<void()> unlockAllPins;
  std::function<void(MainPage)> showMainWindow;
  std::function<void()> openSettings;
  std::function<void()> showShortcutCommands;
  std::function<void()> checkForUpdates;
  std::function<void()> quit;
};

State gather();
Targets liveTargets(std::function<void()> showRecentStrip, std::function<void()> quit);
void build(QMenu& menu, const State& state, const Targets& targets);
// Replaces a built menu's "Loading…" row with what the loaded history gives, leaving every other item as it is
// (rebuilding an open menu closes it); false when the menu has no such row or the history is still loading.
bool showHistory(QMenu& menu, const State& state, const Targets& targets);

// The symbol at 13 points in the menu's text colour; an unknown name gives an empty icon.
QIcon symbolIcon(const QString& name, const QColor& color);
// "Screen recording · Just now"
QString latestRecordingTitle(const CaptureEntry& entry, const QDateTime& now);

}  // namespace StatusMenu
}  // namespace pictavo
