#include "editor/window/project_editor_controller.h"

#include "editor/window/panes/annotate_pane.h"

#include "capture/delivery/capture_actions.h"
#include "capture/delivery/capture_print.h"
#include "capture/store/capture_store.h"
#include "editor/window/editor_info_pane.h"
#include "editor/window/editor_scroll_view.h"
#include "editor/window/editor_window.h"
#include "editor/window/editing_canvas.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/feedback/toast.h"
#include "imagelib/bridge/image_compressor.h"
#include "platform/dispatch/dispatch_queue.h"

#include <algorithm>

#include <QApplication>
#include <QMessageBox>
#include <QLineEdit>
#include <QTextEdit>
#include <QPlainTextEdit>

namespace pictavo {
namespace {

// Touched on the main thread only; insertion order is the review's order.
std::vector<std::pair<QUuid, ProjectEditorController*>>& registry() {
  static std::vector<std::pair<QUuid, ProjectEditorController*>> editors;
  return editors;
}

}  // namespace

ProjectEditorController* ProjectEditorController::editor(const QUuid& id) {
  for (const auto& [key, controller] : registry()) {
    if (key == id) return controller;
  }
  return nullptr;
}

std::vector<ProjectEditorController*> ProjectEditorController::openEditors() {
  std::vector<ProjectEditorController*> editors;
  for (const auto& entry : registry()) editors.push_back(entry.second);
  return editors;
}

ProjectEditorController* ProjectEditorController::openSteps(const CaptureDocument& document,
                                                            const std::optional<QString>& saveTitle,
                                                            WriteBack writeBack) {
  ProjectEditorController* controller = editor(document.id);
  if (!controller) {
    controller = new ProjectEditorController(document, saveTitle, std::move(writeBack));
    registry().emplace_back(document.id, controller);
  }
  EditorWindow* window = controller->window_;
  if (const auto& show = EditorHooks::shared().showWindow) show(window);
  else window->show();
  controller->bringToFront();
  return controller;
}

void ProjectEditorController::open(const CaptureDocument& document) { openSteps(document, std::nullopt, {}); }

void ProjectEditorController::open(const CaptureDocument& document, EditorInspectorTab tab) {
  openSteps(document, std::nullopt, {})->selectTab(tab);
}

ProjectEditorController* ProjectEditorController::openUnsaved(const CaptureDocument& document) {
  ProjectEditorController* controller = openSteps(document, std::nullopt, {});
  controller->markDirty();
  return controller;
}

ProjectEditorController* ProjectEditorController::open(const CaptureDocument& document,
                                                       const std::optional<QString>& saveTitle, WriteBack writeBack) {
  return openSteps(document, saveTitle, std::move(writeBack));
}

ProjectEditorController* ProjectEditorController::showEditor(const QUuid& id) {
  ProjectEditorController* controller = editor(id);
  if (!controller) return nullptr;
  return openSteps(controller->document(), std::nullopt, {});
}

ProjectEditorController::ProjectEditorController(const CaptureDocument& document,
                                                 const std::optional<QString>& saveTitle, WriteBack writeBack)
    : writeBack_(std::move(writeBack)), savedTitle_(document.title) {
  const EditorHooks& hooks = EditorHooks::shared();
  canvas_ = hooks.makeCanvas ? hooks.makeCanvas(document) : std::make_unique<EditingCanvas>(document);
  canvas_->attachSpokenLabels(hooks.spokenLabels);
  if (!writeBack_ && CaptureStore::shared().entry(document.id)) historyStore_ = &CaptureStore::shared();
  saveTitle_ = saveTitle.value_or(L10n::localized(QStringLiteral("Save Changes")));

  window_ = new EditorWindow;
  window_->resize(1200, 780);
  window_->setMinimumSize(1000, 560);
  window_->setWindowTitle(document.title + QStringLiteral("[*]"));
  window_->setObjectName(QStringLiteral("editor.window"));

  QPointer<ProjectEditorController> self(this);
  window_->onSave = [self] { if (self) self->requestSave(); };
  window_->onPrint = [self] { if (self) self->requestPrint(); };
  window_->onInsertImage = [self](bool capture) {
    if (!self) return;
    if (capture) return self->startInsertionCapture();
    if (EditorAnnotatePane* pane = self->annotatePane()) pane->addImageChosen();
  };
  window_->onZoom = [self](EditorZoomKey key) { if (self) self->zoomKey(key); };
  window_->onUndo = [self] { if (self && self->views_.undoButton) self->views_.undoButton->click(); };
  window_->onRedo = [self] { if (self && self->views_.redoButton) self->views_.redoButton->click(); };
  window_->onPaste = [self] { if (self) self->canvas_->paste(); };
  window_->shouldClose = [self] { return !self || self->shouldClose(); };
  window_->willClose = [self] { if (self) self->willClose(); };

  buildLayout();
  installCallbacks();

  observers_.push_back(NotificationCenter::defaultCenter().addObserver(
      CaptureStore::changedNotification, [self](const Notification& notification) {
        // The store may post from its queue; the editor reads it on the main thread.
        if (MainQueue::isMainThread()) {
          if (self) self->historyChanged(notification);
          return;
        }
        MainQueue::async([self, notification] {
          if (self) self->historyChanged(notification);
        });
      }));

  canvas_->view()->setFocus();
  fitToWindow();
  refreshControls();
  refreshStatus();
  selectTab(inspectorTab_);
}

ProjectEditorController::~ProjectEditorController() {
  observers_.clear();
  // The canvas's view lives inside the window: let it go before the window does.
  canvas_.reset();
  delete window_.data();
}

EditorWindow* ProjectEditorController::window() const { return window_.data(); }

void ProjectEditorController::installCallbacks() {
  QPointer<ProjectEditorController> self(this);
  canvas_->onChange = [self] { if (self) self->markDirty(); };
  canvas_->onStateChange = [self] {
    if (!self) return;
    self->refreshControls();
    self->refreshAnnotatePane();
  };
  canvas_->onToolChange = [self](std::optional<AnnotationTool>) { if (self) self->refreshControls(); };
  canvas_->onSave = [self] { if (self) self->requestSave(); };
  canvas_->onCopy = [self] { if (self) self->requestCopy(); };
}

void ProjectEditorController::bringToFront() {
  window_->raise();
  window_->activateWindow();
  canvas_->view()->setFocus();
}

void ProjectEditorController::markDirty() {
  save_.markDirty();
  window_->setWindowModified(true);
  refreshStatus();
  refreshControls();
  refreshAnnotatePane();
  if (inspectorTab_ == EditorInspectorTab::info) infoPane()->refresh();
}

void ProjectEditorController::historyChanged(const Notification& notification) {
  auto* store = notification.object.canConvert<CaptureStore*>() ? notification.object.value<CaptureStore*>() : nullptr;
  const QUuid id = document().id;
  if (store) {
    const QVariant changed = notification.userInfo.value(CaptureStore::changedIDsKey);
    const bool listed = changed.canConvert<QList<QUuid>>() && changed.value<QList<QUuid>>().contains(id);
    if (store == historyStore_ && !save_.savingVersion() && listed && !store->entry(id)) {
      historyStore_ = nullptr;
      if (!isDirty()) window_->closeNow();
      return;
    }
    if (store == &CaptureStore::shared() && !save_.savingVersion()) takeOverRename(*store);
    if (inspectorTab_ == EditorInspectorTab::info && (listed || !changed.isValid())) infoPane()->reloadEntry();
  }
}

void ProjectEditorController::takeOverRename(CaptureStore& store) {
  const std::optional<CaptureEntry> entry = store.entry(document().id);
  if (!entry || entry->title == savedTitle_) return;
  if (document().title == savedTitle_) {
    canvas_->setTitle(entry->title, false);
    refreshStatus();
    if (inspectorTab_ == EditorInspectorTab::info) infoPane()->refresh();
  }
  savedTitle_ = entry->title;
}

void ProjectEditorController::commitTitle(const QString& title) {
  canvas_->setTitle(title, true);
  if (views_.titleField) views_.titleField->setText(document().title);
  canvas_->view()->setFocus();
}

void ProjectEditorController::endTextEditingForCommand() {
  canvas_->finishTextEditing();
  QWidget* focus = QApplication::focusWidget();
  if (focus && focus->window() == window_ &&
      (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus))) {
    canvas_->view()->setFocus();
  }
}

void ProjectEditorController::willClose() {
  isClosed_ = true;
  // Listening stops with the window, and exports still waiting for a label are dropped.
  if (SpokenLabelControl* labels = canvas_->spokenLabels()) labels->close();
  if (EditorAnnotatePane* annotate = annotatePane()) annotate->releaseColorPanel();
  insertionRequest_.reset();
  auto& editors = registry();
  std::erase_if(editors, [this](const auto& entry) { return entry.second == this; });
  deleteLater();
}

bool ProjectEditorController::hasUnsavedChanges() {
  return std::ranges::any_of(registry(), [](const auto& entry) { return entry.second->isDirty(); });
}

bool ProjectEditorController::reviewUnsavedChanges() {
  std::vector<QPointer<ProjectEditorController>> discarded;
  // A copy: an answer may close an editor while the review runs.
  std::vector<QPointer<ProjectEditorController>> editors;
  for (const auto& entry : registry()) editors.emplace_back(entry.second);
  for (const QPointer<ProjectEditorController>& editor : editors) {
    if (!editor) continue;
    editor->endTextEditingForCommand();
    if (!editor->isDirty() || !editor->window_ || editor->save_.savesCurrentVersion()) continue;
    editor->bringToFront();
    if (editor->window_->hasSheet()) return false;
    std::unique_ptr<QMessageBox> alert = editor->makeSaveChangesAlert();
    alert->setWindowModality(Qt::ApplicationModal);
    const int answer = runReviewAlert ? runReviewAlert(*alert) : (alert->exec(), reviewAnswer(*alert));
    if (!editor) return false;
    if (answer == 1000) {
      if (!editor->save(CaptureStore::shared())) return false;
    } else if (answer == 1001) {
      discarded.push_back(editor);
    } else {
      return false;
    }
  }
  for (const QPointer<ProjectEditorController>& editor : discarded) {
    if (editor) editor->save_.discard();
  }
  return true;
}

// A label still being transcribed holds the action back; it runs again once the label is in (or after 3 s).
bool ProjectEditorController::deferredForLabels(void (ProjectEditorController::*action)()) {
  QPointer<ProjectEditorController> self(this);
  return canvas_->waitForLabels([self, action] {
    if (self && !self->isClosed_) (self->*action)();
  });
}

void ProjectEditorController::requestSave() {
  if (save_.savesCurrentVersion()) return;
  if (deferredForLabels(&ProjectEditorController::requestSave)) return;
  save(CaptureStore::shared());
}

void ProjectEditorController::requestPrint() {
  if (deferredForLabels(&ProjectEditorController::requestPrint)) return;
  endTextEditingForCommand();
  CapturePrint::print(document(), window_);
}

void ProjectEditorController::requestCopy() {
  if (deferredForLabels(&ProjectEditorController::requestCopy)) return;
  canvas_->finishTextEditing();
  const CaptureDocument copy = document();
  CaptureActions::copy(copy, [size = copy.outputPixelSize()](std::optional<PlatformError> error) {
    if (error) return CaptureUI::present(*error);
    ImageCompressor::showCopiedToast(Format::pixelSize(size.width(), size.height()), QStringLiteral("checkmark"));
  });
}

void ProjectEditorController::startInsertionCapture() {
  if (isClosed_ || insertionRequest_ || !window_ || window_->hasSheet()) return;
  const auto& capture = EditorHooks::shared().captureForInsertion;
  if (!capture) {
    if (const auto& missing = EditorHooks::shared().notAvailable) {
      missing(L10n::localized(QStringLiteral("Insert Screenshot")));
    }
    return;
  }
  endTextEditingForCommand();
  const QUuid request = QUuid::createUuid();
  insertionRequest_ = request;
  if (const auto& hidden = EditorHooks::shared().registerHidden) hidden(window_);
  window_->hide();
  QPointer<ProjectEditorController> self(this);
  const bool started = capture([self, request](EditorHooks::InsertionResult result) {
    if (self) self->finishInsertionCapture(result, request);
  });
  if (!started) finishInsertionCapture(std::optional<CaptureDocument>(), request);
}

}  // namespace pictavo
