#pragma once

#include "foundation/actions/app_action.h"
#include "foundation/actions/key_combo.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <filesystem>

#include <functional>
#include <optional>
#include <set>
#include <vector>

class QWidget;

namespace pictavo {

// What the main window needs of the application shell, which sits above it: the shell fills these at start-up.
// An empty hook means the feature is not in this build, and the window says "Not available yet".
struct MainWindowServices {
  static MainWindowServices& shared();

  // One item of the What's New card, as the home page shows it.
  struct WhatsNewItem {
    enum class Destination { settings, history, latestRecording };
    QString id;
    QString symbol;
    QString title;
    QString detail;
    Destination destination = Destination::history;
    QString section;  // settings only
  };

  // One saved guide as the guides page lists it.
  struct Tutorial {
    QUuid id;
    QString title;
    int stepCount = 0;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::filesystem::path thumbnail;
    bool operator==(const Tutorial&) const = default;
  };

  // The shell's action dispatcher.
  std::function<void(AppAction)> perform;
  // The actions whose global shortcut could not be registered.
  std::function<std::set<AppAction>()> unavailableShortcuts;
  // The capture actions this desktop cannot do (Window and Scrolling on Wayland); Home does not offer them.
  std::function<std::set<AppAction>()> unavailableActions;
  // Re-checks the permissions; a change posts "Orbeni.PermissionsChanged".
  std::function<void()> snapshotPermissions;
  std::function<void()> requestScreenRecording;
  std::function<void(const QString& section)> showSettings;
  // Registers and shows a work window (the application leaves the tray while one is present).
  std::function<void(QWidget* window)> showWorkWindow;
  // A work window went away: the shell recomputes its presence.
  std::function<void()> workWindowsChanged;
  std::function<void(double delay)> startDelayedAreaCapture;
  std::function<void(bool gif)> beginRecordingSelection;

  // Guides: the saved ones in a folder, most recently edited first; opening, deleting, opening a file.
  std::function<std::vector<Tutorial>(const std::filesystem::path& folder)> tutorialSummaries;
  std::function<void(const std::filesystem::path& folder, const QUuid& id)> openTutorial;
  std::function<void(const std::filesystem::path& folder, const QUuid& id)> deleteTutorial;
  std::function<void()> openGuideFile;

  // What's New
  std::function<bool()> whatsNewShouldShow;
  std::function<void()> whatsNewMarkSeen;
  std::function<std::vector<WhatsNewItem>()> whatsNewItems;
  // The card; `onHide` runs when the user dismisses it.
  std::function<QWidget*(std::function<void()> onHide)> makeWhatsNewCard;
  std::function<void(QWidget* card, const std::vector<QWidget*>& rows)> setWhatsNewRows;

  // Every seam by name, for the start-up check that each is filled or waits for a named subsystem.
  template <class V>
  void forEachHook(V&& visit) {
    visit("perform", perform);
    visit("unavailableShortcuts", unavailableShortcuts);
    visit("unavailableActions", unavailableActions);
    visit("snapshotPermissions", snapshotPermissions);
    visit("requestScreenRecording", requestScreenRecording);
    visit("showSettings", showSettings);
    visit("showWorkWindow", showWorkWindow);
    visit("workWindowsChanged", workWindowsChanged);
    visit("startDelayedAreaCapture", startDelayedAreaCapture);
    visit("beginRecordingSelection", beginRecordingSelection);
    visit("tutorialSummaries", tutorialSummaries);
    visit("openTutorial", openTutorial);
    visit("deleteTutorial", deleteTutorial);
    visit("openGuideFile", openGuideFile);
    visit("whatsNewShouldShow", whatsNewShouldShow);
    visit("whatsNewMarkSeen", whatsNewMarkSeen);
    visit("whatsNewItems", whatsNewItems);
    visit("makeWhatsNewCard", makeWhatsNewCard);
    visit("setWhatsNewRows", setWhatsNewRows);
  }
};

// Tells the user that a feature is not part of this build yet.
void mainWindowNotAvailable(const QString& feature);

}  // namespace pictavo
