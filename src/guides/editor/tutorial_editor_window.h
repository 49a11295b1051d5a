#pragma once

#include "foundation/errors/platform_error.h"
#include "guides/tutorial_document.h"
#include "guides/tutorial_style.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;

namespace pictavo {

class Label;
class OBButton;
class SwatchButton;
class SymbolButton;
class TutorialStepCanvas;

// The window in which one saved guide is edited: its steps, the selected step's picture and texts. It saves
// itself 0.8 s after a change and when it closes; one window per guide.
class TutorialEditorWindow : public QWidget {
  Q_OBJECT

 public:
  // What to do with a guide that could not be written when its window closes.
  enum class UnsavedChoice { saveAs, discard, cancel };

  // The image editor's save command for a step's screenshot: the edited document and its PNG; `done` hears the
  // outcome on the main thread.
  using ScreenshotWriteBack = std::function<void(const CaptureDocument&, const QByteArray&,
                                                 std::function<void(std::optional<PlatformError>)> done)>;

  struct Hooks {
    // Registers and shows the window with the shell (a work window).
    std::function<void(QWidget*)> showWindow;
    // Brings forward the image editor open for a document id; false when none is.
    std::function<bool(const QUuid&)> showImageEditor;
    // Opens the image editor on a step's screenshot; its save command, titled as given, writes back.
    std::function<void(const CaptureDocument&, const QString& saveTitle, ScreenshotWriteBack)> openImageEditor;
    std::function<UnsavedChoice(TutorialEditorWindow&)> askUnsaved;
    // A file to write: the window asking, the suggested path, a file-type filter (empty: any) and a message
    // for the panel (empty: none); none when cancelled.
    std::function<std::optional<std::filesystem::path>(QWidget*, const QString&, const QString&, const QString&)>
        chooseSaveFile;
    std::function<std::optional<std::filesystem::path>(QWidget*)> chooseGuideFile;
    // The guide is being recorded: it opens only when the recording ends.
    std::function<bool(const QUuid&)> isBeingRecorded;
    // Whether any step recording runs.
    std::function<bool()> isRecording;
    // Starts a step recording that adds to a copy of the guide; whether it started.
    std::function<bool(const TutorialDocument&)> continueRecording;
    // Shows a written file selected in the file manager.
    std::function<void(const std::filesystem::path&)> revealFile;

    template <class V>
    void forEachHook(V&& visit) {
      visit("showWindow", showWindow);
      visit("showImageEditor", showImageEditor);
      visit("openImageEditor", openImageEditor);
      visit("askUnsaved", askUnsaved);
      visit("chooseSaveFile", chooseSaveFile);
      visit("chooseGuideFile", chooseGuideFile);
      visit("isBeingRecorded", isBeingRecorded);
      visit("isRecording", isRecording);
      visit("continueRecording", continueRecording);
      visit("revealFile", revealFile);
    }
  };
  static Hooks& hooks();

  // The open editor for the guide, brought forward, or a new one. With `force` an open editor's guide is
  // replaced; without, it keeps its own.
  static TutorialEditorWindow* open(const TutorialDocument& guide, bool force = false);
  // Reads a guide file, or the guide `id` of `folder`, off the main thread with the "Loading…" card up, then
  // opens it; a guide that can't be read is presented. A file read from elsewhere that copies a guide of
  // `folder` gets a fresh id, so it can't overwrite that guide.
  static void openFileInBackground(const std::filesystem::path& file, const std::filesystem::path& folder);
  static void openInBackground(const QUuid& id, const std::filesystem::path& folder);
  static void openGuideFile();
  static TutorialEditorWindow* editor(const QUuid& id);
  static bool hasUnsavedEditors();
  // A failed read, save or export: a full disk as "Not enough disk space", the others by their own sentence.
  static void presentFailure(const StoreError& error);
  // Saves every open editor; `done` hears once, on the main thread, whether all ended saved.
  static void saveAll(std::function<void(bool)> done);

  ~TutorialEditorWindow() override;

  const TutorialDocument& guide() const { return guide_; }
  int selected() const { return selected_; }
  bool hasUnsavedChanges() const { return hasUnsavedChanges_; }
  bool isExporting() const { return exporting_; }
  QString statusText() const;
  void selectStep(int index);
  // Saves now, after the saves queued before it and off the interface thread; `then` hears on the main thread,
  // while the window lives, whether the write succeeded (at once when there was nothing to write).
  void saveNow(std::function<void(bool)> then);
  // The name an export's save panel suggests, without extension: the title made a file name, "Guide" for a
  // blank title.
  static QString exportBaseName(const QString& title);
  // The save panel of a guide export or copy: the suggested name, a file-type filter (empty: any) and a message
  // read inside the panel (empty: none). The caller owns it.
  static QFileDialog* savePanel(QWidget* parent, const QString& name, const QString& filter, const QString& message);
  // Runs the export off the main thread on a copy of the guide, counted as media work so quitting waits.
  void exportGuide(TutorialExportOptions::Format format, const std::filesystem::path& destination,
                   const TutorialExportOptions& options);
  void markChanged();
  void mergeSelectedWithNext();
  void deleteSelected();
  // Opens the selected step's screenshot, redactions filled in, in the image editor, which saves it back here.
  void editScreenshot();
  // The image editor's document id for a step: the same every time, so its open editor is found again.
  static QUuid screenshotDocumentID(const QUuid& guide, const QUuid& step);
  // Puts an edited screenshot in place of its step: in the guide's open editor as an undoable change, at once;
  // else in the guide's file in `folder`, read and written on the guides' save queue, and `done` hears the
  // outcome later.
  static void writeEditedScreenshot(const QUuid& guide, const QUuid& step, const std::filesystem::path& folder,
                                    const CaptureDocument& edited, const QByteArray& png,
                                    std::function<void(std::optional<PlatformError>)> done);
  // Moves step `from` to insertion position `to`, counted before the move as a drop gives it; false when
  // nothing moves. The moved step stays selected.
  bool reorder(int from, int to);
  // -1 up, +1 down.
  void moveSelected(int offset);
  // The canvas's modes, from the Redact and Move Marker buttons.
  // Saves the guide and hands it to the step recorder; the window goes until the recording ends.
  void continueRecording();
  void toggleRedact();
  void moveMarker();
  void removeAllRedactions();
  void chooseMarkerColor(int index);
  // The menu of a step row, which it selects first; none for no row.
  std::unique_ptr<QMenu> stepMenu(int row);
  TutorialStepCanvas* canvas() const { return canvas_; }
  // Whole-guide snapshots: a run of typing undoes as one step, even across fields and steps. Ctrl+Z and
  // Shift+Ctrl+Z reach them from any widget of the window, before a text field's own undo; the application
  // menu's Undo and Redo invoke them.
  Q_INVOKABLE void undo();
  Q_INVOKABLE void redo();
  bool canUndo() const { return !undoStack_.empty(); }
  bool canRedo() const { return !redoStack_.empty(); }
  // The name of what undo or redo would take back ("Delete Step", "Typing"…); empty when there is none.
  QString undoActionName() const { return undoStack_.empty() ? QString() : undoStack_.back().action; }
  QString redoActionName() const { return redoStack_.empty() ? QString() : redoStack_.back().action; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Snapshot {
    TutorialDocument guide;
    int selected = 0;
    QString action;
  };

  explicit TutorialEditorWindow(const TutorialDocument& guide);
  // The window's title for a guide: its title, "Guide" while that is blank.
  static QString shownTitle(const TutorialDocument& guide);
  // `action` is the untranslated undo name.
  void recordChange(const char* action, const std::function<void()>& change);
  void openTyping();
  void restore(std::vector<Snapshot>& from, std::vector<Snapshot>& to);
  void build();
  void replaceGuide(const TutorialDocument& guide);
  void autosave();
  void saveInBackground(std::function<void(bool)> then);
  void refreshAll();
  void refreshSelectedStep();
  void refreshStatus();
  void refreshUndoButtons();
  bool isUndoKey(QEvent* event);
  void chooseExport();
  void commitCanvas(const TutorialStep& step);
  void refreshModeButtons();
  void refreshList();
  bool saveAs();

  TutorialDocument guide_;
  int selected_ = 0;
  std::optional<QDateTime> lastSaved_;
  QTimer saveTimer_;
  bool hasUnsavedChanges_ = false;
  // The last save of the unsaved changes failed; cleared by the next change or a save that succeeds.
  bool saveFailed_ = false;
  // A close waits for its save.
  bool closing_ = false;
  std::uint64_t editVersion_ = 0;
  bool exporting_ = false;
  bool refreshing_ = false;
  // Raised each time the list is rebuilt, so a picture decoded for an earlier list is dropped.
  std::uint64_t listGeneration_ = 0;
  std::vector<Snapshot> undoStack_;
  std::vector<Snapshot> redoStack_;
  bool typingOpen_ = false;
  std::filesystem::path saveDirectory_;

  QLineEdit* titleField_ = nullptr;
  Label* subtitle_ = nullptr;
  OBButton* exportButton_ = nullptr;
  SymbolButton* undoButton_ = nullptr;
  SymbolButton* redoButton_ = nullptr;
  OBButton* redactButton_ = nullptr;
  OBButton* continueButton_ = nullptr;
  OBButton* moveMarkerButton_ = nullptr;
  OBButton* removeRedactions_ = nullptr;
  Label* redactionCount_ = nullptr;
  std::vector<SwatchButton*> swatches_;
  QListWidget* list_ = nullptr;
  Label* emptyList_ = nullptr;
  OBButton* previous_ = nullptr;
  Label* position_ = nullptr;
  OBButton* next_ = nullptr;
  OBButton* editScreenshot_ = nullptr;
  OBButton* merge_ = nullptr;
  OBButton* delete_ = nullptr;
  TutorialStepCanvas* canvas_ = nullptr;
  QWidget* emptyCanvas_ = nullptr;
  QLineEdit* stepTitle_ = nullptr;
  QPlainTextEdit* notes_ = nullptr;
  Label* appValue_ = nullptr;
  Label* clickValue_ = nullptr;
  Label* timeValue_ = nullptr;
};

}  // namespace pictavo
