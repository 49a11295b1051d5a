#pragma once

#include "foundation/actions/capture_mode.h"
#include "foundation/widgets/feedback/notice.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

struct CaptureDocument;

// A toast as the shell asks for it; the widget kit shows it.
struct ToastMessage {
  QString title;
  QString detail;
  QString symbol = QStringLiteral("checkmark");
};

// One history entry as the shell needs it.
struct HistoryEntryRef {
  QUuid id;
  QDateTime createdAt;
};

// Where the shell reaches the subsystems that carry its actions out. Each subsystem registers its hooks when
// it is built into the application; a hook left empty means the feature is not available in this build,
// and the shell says so (`notAvailable`) instead of failing silently.
struct ShellServices {
  static ShellServices& shared();

  // interface kit
  std::function<void(const Notice&)> showNotice;
  std::function<void(const ToastMessage&)> showToast;
  // The error presenter: shows a failure's sentence.
  std::function<void(const QString& message)> presentError;

  // screenshot session
  std::function<void(CaptureMode, std::optional<AfterCapture>, double delay)> startCapture;
  std::function<void(std::optional<AfterCapture>, double delay)> capturePreviousArea;
  std::function<void()> warmUpCapture;
  // Draws the quick panel once off screen, so the first capture shows it at once.
  std::function<void()> warmUpQuickPanel;

  // step recorder, pins, recording, phone
  std::function<void()> startStepRecording;
  std::function<void()> pinClipboard;
  std::function<void()> togglePinsHidden;
  std::function<void(bool)> setPinsHidden;
  std::function<bool()> pinsHidden;
  std::function<void()> toggleRecording;
  std::function<bool()> recordingBusy;
  std::function<void()> addRecordingMarker;
  std::function<void()> checkUnfinishedRecordings;
  std::function<void()> showPhoneCapture;

  // windows
  std::function<void(MainPage)> showMainWindow;
  std::function<void()> showOnboarding;
  std::function<void(const QString& section)> showSettings;

  // opening pictures and files
  std::function<void()> showOpenPanel;
  std::function<void(const QString& path)> openFile;
  std::function<void()> openClipboard;
  std::function<bool(const QString& path)> canOpen;
  // Opens the pictures among `urls` and answers the others, in the order given.
  std::function<QList<QUrl>(const QList<QUrl>& urls)> openPictures;
  std::function<void(const QString& path)> importPreset;
  std::function<void(const QString& path)> openGuide;
  std::function<void(const QString& path)> importProject;

  // history and quick panel
  std::function<void(std::function<void(std::optional<std::vector<HistoryEntryRef>>)>)> historyEntries;
  std::function<void(const QUuid&)> openEditor;
  std::function<bool()> restoreRecentlyClosed;
  // Removes entries older than the given days; runs on the caller's (background) thread.
  std::function<void(int days)> removeExpired;
  std::function<void()> sweepDragFiles;

  // tray menu: an empty hook hides its item
  std::function<void()> toggleStepRecordingPause;
  std::function<void()> finishStepRecording;
  // Opens the recording source selection for a movie, or for a GIF.
  std::function<void(bool gif)> beginRecordingSelection;
  std::function<double()> recordingElapsed;
  std::function<void()> stopRecording;
  std::function<void(const QUuid&)> openRecording;
  std::function<int()> pinCount;
  std::function<int()> lockedPinCount;
  std::function<void()> closeAllPins;
  std::function<void()> unlockAllPins;
  std::function<bool()> canRestoreRecentlyClosed;
  std::function<bool()> hasPreviousCaptureArea;
  // Pins a picture on screen (the file manager's "Pin" entry).
  std::function<void(const CaptureDocument&)> pinDocument;

  // quitting
  std::function<bool()> reviewUnsavedChanges;
  std::function<void(std::function<void(bool)>)> prepareForQuit;

  // Every seam by name, for the start-up check that each is filled or waits for a named subsystem.
  template <class V>
  void forEachHook(V&& visit) {
    visit("showNotice", showNotice);
    visit("showToast", showToast);
    visit("presentError", presentError);
    visit("startCapture", startCapture);
    visit("capturePreviousArea", capturePreviousArea);
    visit("warmUpCapture", warmUpCapture);
    visit("warmUpQuickPanel", warmUpQuickPanel);
    visit("startStepRecording", startStepRecording);
    visit("pinClipboard", pinClipboard);
    visit("togglePinsHidden", togglePinsHidden);
    visit("setPinsHidden", setPinsHidden);
    visit("pinsHidden", pinsHidden);
    visit("toggleRecording", toggleRecording);
    visit("recordingBusy", recordingBusy);
    visit("addRecordingMarker", addRecordingMarker);
    visit("checkUnfinishedRecordings", checkUnfinishedRecordings);
    visit("showPhoneCapture", showPhoneCapture);
    visit("showMainWindow", showMainWindow);
    visit("showOnboarding", showOnboarding);
    visit("showSettings", showSettings);
    visit("showOpenPanel", showOpenPanel);
    visit("openFile", openFile);
    visit("openClipboard", openClipboard);
    visit("canOpen", canOpen);
    visit("openPictures", openPictures);
    visit("importPreset", importPreset);
    visit("openGuide", openGuide);
    visit("importProject", importProject);
    visit("historyEntries", historyEntries);
    visit("openEditor", openEditor);
    visit("restoreRecentlyClosed", restoreRecentlyClosed);
    visit("removeExpired", removeExpired);
    visit("sweepDragFiles", sweepDragFiles);
    visit("toggleStepRecordingPause", toggleStepRecordingPause);
    visit("finishStepRecording", finishStepRecording);
    visit("beginRecordingSelection", beginRecordingSelection);
    visit("recordingElapsed", recordingElapsed);
    visit("stopRecording", stopRecording);
    visit("openRecording", openRecording);
    visit("pinCount", pinCount);
    visit("lockedPinCount", lockedPinCount);
    visit("closeAllPins", closeAllPins);
    visit("unlockAllPins", unlockAllPins);
    visit("canRestoreRecentlyClosed", canRestoreRecentlyClosed);
    visit("hasPreviousCaptureArea", hasPreviousCaptureArea);
    visit("pinDocument", pinDocument);
    visit("reviewUnsavedChanges", reviewUnsavedChanges);
    visit("prepareForQuit", prepareForQuit);
  }
};

void showNotice(const Notice& notice);
void showToast(const ToastMessage& toast);
void presentError(const QString& message);
// Tells the user that a feature is not part of this build yet.
void notAvailable(const QString& feature);

}  // namespace pictavo
