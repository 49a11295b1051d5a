#pragma once

#include "capture/store/capture_document.h"
#include "editor/window/editor_canvas.h"
#include "editor/window/editor_hooks.h"
#include "editor/window/editor_inspector_tab.h"
#include "editor/window/editor_key_command.h"
#include "editor/window/editor_save_state.h"
#include "platform/notifications/notification_center.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QMessageBox;
class QWidget;

namespace pictavo {

class CaptureStore;
class CardView;
class EditorDragHandle;
class EditorAnnotatePane;
class EditorInfoPane;
class EditorPillButton;
class EditorScrollView;
class EditorTabButton;
class EditorWindow;
class Label;
class OBButton;
class SymbolButton;

// The window controller of the image editor: one per document id, kept in a process-wide registry until its
// window closes. Saves go to the history store, or to the write-back closure of the window that opened it.
class ProjectEditorController final : public QObject {
  Q_OBJECT

 public:
  // Throws nothing: an error handed to `done` fails the save. It may answer later, from the main thread.
  using WriteBack = std::function<void(const CaptureDocument&, const QByteArray& png,
                                       std::function<void(std::optional<PlatformError>)> done)>;

  // Openers; main thread, none fails.
  static void open(const CaptureDocument& document);
  static void open(const CaptureDocument& document, EditorInspectorTab tab);
  static ProjectEditorController* openUnsaved(const CaptureDocument& document);
  static ProjectEditorController* open(const CaptureDocument& document, const std::optional<QString>& saveTitle,
                                       WriteBack writeBack);
  static ProjectEditorController* showEditor(const QUuid& id);
  // The open editors, in the order they were opened.
  static std::vector<ProjectEditorController*> openEditors();
  static ProjectEditorController* editor(const QUuid& id);

  // Quit.
  static bool hasUnsavedChanges();
  // Asks about every dirty editor; false cancels the quit.
  static bool reviewUnsavedChanges();
  // The question asked when a dirty editor closes; answers 1000 "Save", 1001 "Don't Save", else "Cancel".
  std::unique_ptr<QMessageBox> makeSaveChangesAlert() const;
  // How the review runs its alert; tests answer it. Empty: the alert runs application-modal.
  static inline std::function<int(QMessageBox&)> runReviewAlert;
  // The alert's answer in the platform's numbering: 1000, 1001 or 1002.
  static int reviewAnswer(QMessageBox& alert);

  ~ProjectEditorController() override;

  EditorWindow* window() const;
  EditorCanvas& canvas() const { return *canvas_; }
  const CaptureDocument& document() const { return canvas_->document(); }
  EditorInspectorTab inspectorTab() const { return inspectorTab_; }
  bool isDirty() const { return save_.isDirty(); }
  bool isClosed() const { return isClosed_; }
  const EditorSaveState& saveState() const { return save_; }
  CaptureStore* historyStore() const { return historyStore_; }
  const QString& savedTitle() const { return savedTitle_; }
  bool fitsToWindow() const { return fitsToWindow_; }
  bool hasWriteBack() const { return bool(writeBack_); }
  std::optional<QUuid> insertionRequest() const { return insertionRequest_; }
  std::function<void(const CaptureDocument&)> onSaved;

  void markDirty();
  void commitTitle(const QString& title);

  // Commands.
  void requestSave();
  bool deferredForLabels(void (ProjectEditorController::*action)());
  void requestPrint();
  void requestCopy();
  void startInsertionCapture();
  // Returns false when the save has already failed by the time it returns.
  bool save(CaptureStore& store, std::function<void(bool)> completion = {});

  // Layout, tabs and controls.
  void selectTab(EditorInspectorTab tab);
  void refreshControls();
  void refreshStatus();
  void refreshHint();
  EditorInfoPane* infoPane();
  // The Annotate tab's pane; null when the canvas is a stand-in.
  EditorAnnotatePane* annotatePane() const;
  void refreshAnnotatePane();
  QWidget* pane(EditorInspectorTab tab) const;

  // Zoom.
  double zoom() const;
  void setZoom(double magnification);
  void fitToWindow();
  void stepZoomIn();
  void stepZoomOut();
  void zoomActualSize();
  void zoomFit();
  void zoomKey(EditorZoomKey key);
  void updateZoomLabel();

  // Export.
  struct ExportMenuItem {
    QString title;
    QString action;
    std::function<void()> run;  // the sharing entries' own action
  };
  std::vector<ExportMenuItem> exportMenuItems() const;
  void showExportMenu();
  void exportImage();
  void exportProject();
  void pinImage();
  void revealInFinder();
  // What "Copy Link" and "Share…" share: the stored capture while it is current, else the working copy.
  EditorHooks::ShareTarget shareTarget() const;

  // The capture for insertion coming back.
  void finishInsertionCapture(const EditorHooks::InsertionResult& result, const QUuid& requestID);
  void insertCapturedImage(const std::expected<QByteArray, PlatformError>& result, const QUuid& requestID);
  void endInsertionCapture();

  // Views, for tests and pictures.
  struct Views {
    QLineEdit* titleField = nullptr;
    CardView* dirtyDot = nullptr;
    CardView* toolStrip = nullptr;
    QWidget* compareControl = nullptr;
    SymbolButton* undoButton = nullptr;
    SymbolButton* redoButton = nullptr;
    OBButton* saveButton = nullptr;
    OBButton* copyButton = nullptr;
    OBButton* exportButton = nullptr;
    QAbstractButton* zoomLabel = nullptr;
    Label* hintLabel = nullptr;
    QWidget* hintPlate = nullptr;  // the canvas area's own colour behind the hint, for when the picture is under it
    Label* sizeLabel = nullptr;
    Label* countLabel = nullptr;
    CardView* statusDot = nullptr;
    Label* statusLabel = nullptr;
    EditorScrollView* scroll = nullptr;
    QWidget* canvasArea = nullptr;
    QWidget* zoomCard = nullptr;
    QWidget* inspector = nullptr;
    QWidget* topBar = nullptr;
    EditorDragHandle* dragHandle = nullptr;
    std::vector<EditorTabButton*> tabButtons;
    std::map<int, SymbolButton*> toolButtons;  // by the tool's raw value
    SymbolButton* selectButton = nullptr;
    SymbolButton* cropButton = nullptr;
    QWidget* speakButton = nullptr;  // the spoken-label controller's toggle
    QAbstractButton* originalSegment = nullptr;
    QAbstractButton* beautifiedSegment = nullptr;
  };
  const Views& views() const { return views_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ProjectEditorController(const CaptureDocument& document, const std::optional<QString>& saveTitle,
                          WriteBack writeBack);
  static ProjectEditorController* openSteps(const CaptureDocument& document, const std::optional<QString>& saveTitle,
                                            WriteBack writeBack);
  void buildLayout();
  QWidget* buildTopBar();
  QWidget* buildCanvasArea();
  QWidget* buildInspector();
  QWidget* buildStatusBar();
  QWidget* makeAnnotatePane();
  void placeCanvasOverlays();
  void installCallbacks();
  void historyChanged(const Notification& notification);
  void takeOverRename(CaptureStore& store);
  void endTextEditingForCommand();
  void bringToFront();
  void saveFinished(const CaptureDocument& snapshot, std::int64_t version, CaptureStore* store, bool failed);
  bool shouldClose();
  void willClose();
  void askToSave();
  void chooseSelect();
  void chooseCrop();
  void chooseTool(AnnotationTool tool);
  void canvasTakesKeys();

  std::unique_ptr<EditorCanvas> canvas_;
  QPointer<EditorWindow> window_;
  bool isClosed_ = false;
  std::optional<QUuid> insertionRequest_;
  WriteBack writeBack_;
  EditorInspectorTab inspectorTab_ = EditorInspectorTab::annotate;
  EditorSaveState save_;
  QString savedTitle_;
  CaptureStore* historyStore_ = nullptr;
  bool fitsToWindow_ = true;
  std::vector<NotificationCenter::Observation> observers_;
  std::set<EditorInspectorTab> builtPanes_{EditorInspectorTab::annotate};
  std::map<EditorInspectorTab, QWidget*> panes_;
  QWidget* paneHost_ = nullptr;
  QString saveTitle_;
  Views views_;
};

}  // namespace pictavo
