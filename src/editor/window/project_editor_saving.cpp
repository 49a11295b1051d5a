#include "editor/window/project_editor_controller.h"

#include "capture/store/capture_store.h"
#include "capture/store/capture_work.h"
#include "editor/window/editor_window.h"
#include "editor/window/editor_text.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"

#include <QMessageBox>
#include <QPushButton>

namespace pictavo {
namespace {

enum AlertAnswer { saveAnswer = 1000, dontSaveAnswer = 1001, cancelAnswer = 1002 };

}  // namespace

int ProjectEditorController::reviewAnswer(QMessageBox& alert) {
  const QList<QAbstractButton*> buttons = alert.buttons();
  QAbstractButton* clicked = alert.clickedButton();
  const char* names[] = {"editor.alert.save", "editor.alert.dontSave", "editor.alert.cancel"};
  for (int index = 0; index < 3; ++index) {
    for (QAbstractButton* button : buttons) {
      if (button == clicked && button->objectName() == QLatin1String(names[index])) return 1000 + index;
    }
  }
  return cancelAnswer;
}

std::unique_ptr<QMessageBox> ProjectEditorController::makeSaveChangesAlert() const {
  auto alert = std::make_unique<QMessageBox>(window_);
  alert->setIcon(QMessageBox::Warning);
  alert->setText(L10n::localized(QStringLiteral("Save changes to “%@”?"), {document().title}));
  alert->setInformativeText(editorText("Your changes will be lost if you don't save them."));
  QPushButton* save = alert->addButton(editorText("Save"), QMessageBox::AcceptRole);
  save->setObjectName(QStringLiteral("editor.alert.save"));
  QPushButton* dontSave = alert->addButton(editorText("Don't Save"), QMessageBox::DestructiveRole);
  dontSave->setObjectName(QStringLiteral("editor.alert.dontSave"));
  dontSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  QPushButton* cancel = alert->addButton(editorText("Cancel"), QMessageBox::RejectRole);
  cancel->setObjectName(QStringLiteral("editor.alert.cancel"));
  alert->setDefaultButton(save);
  alert->setEscapeButton(cancel);
  return alert;
}

bool ProjectEditorController::save(CaptureStore& store, std::function<void(bool)> completion) {
  endTextEditingForCommand();
  const CaptureDocument snapshot = document();
  const std::int64_t version = save_.beginSave();
  auto failed = std::make_shared<bool>(false);
  QPointer<ProjectEditorController> self(this);
  CaptureStore* target = &store;
  auto finish = [self, snapshot, version, target, failed, completion](std::optional<PlatformError> error) {
    if (error) {
      *failed = true;
      CaptureUI::present(*error);
    }
    if (self) self->saveFinished(snapshot, version, target, error.has_value());
    if (!error && self && self->onSaved) self->onSaved(snapshot);
    if (completion) completion(!error);
  };
  if (writeBack_) {
    using Rendered = std::expected<QByteArray, PlatformError>;
    WriteBack writeBack = writeBack_;
    CaptureWork::perform<Rendered>(
        snapshot, editorText("Saving screenshot…"),
        [snapshot]() -> Rendered {
          if (auto valid = snapshot.validate(); !valid) return std::unexpected(toPlatformError(valid.error()));
          auto png = snapshot.renderPNG();
          if (!png) return std::unexpected(toPlatformError(png.error()));
          return *png;
        },
        [finish, writeBack, snapshot](Rendered rendered) {
          if (!rendered) return finish(rendered.error());
          writeBack(snapshot, *rendered, finish);
        });
  } else {
    EditorHooks::shared().save(store, snapshot, finish);
  }
  if (self) refreshStatus();
  return !*failed;
}

void ProjectEditorController::saveFinished(const CaptureDocument& snapshot, std::int64_t version, CaptureStore* store,
                                           bool failed) {
  const EditorSaveState::Finished finished = save_.finish(version, failed);
  if (failed) {
    // The title take-over still runs, so a rename made elsewhere is not lost.
    if (finished.latest && !writeBack_ && store) takeOverRename(*store);
  } else if (!writeBack_ && store) {
    historyStore_ = store;
    const std::optional<CaptureEntry> entry = store->entry(snapshot.id);
    if (entry && entry->title != snapshot.title && document().title == snapshot.title) {
      canvas_->setTitle(entry->title, false);
    }
    savedTitle_ = entry ? entry->title : snapshot.title;
  }
  if (!isDirty()) window_->setWindowModified(false);
  refreshStatus();
  refreshControls();
  if (finished.closeNow) window_->close();
}

bool ProjectEditorController::shouldClose() {
  if (window_->hasSheet()) return false;
  endTextEditingForCommand();
  switch (save_.closeRequest()) {
    case EditorSaveState::CloseAnswer::close: return true;
    case EditorSaveState::CloseAnswer::waitForSave: return false;
    case EditorSaveState::CloseAnswer::ask: askToSave(); return false;
  }
  return false;
}

void ProjectEditorController::askToSave() {
  QMessageBox* alert = makeSaveChangesAlert().release();
  alert->setWindowModality(Qt::WindowModal);
  QPointer<ProjectEditorController> self(this);
  QObject::connect(alert, &QMessageBox::finished, alert, [self, alert] {
    const int answer = reviewAnswer(*alert);
    alert->deleteLater();
    if (!self) return;
    if (answer == saveAnswer) {
      self->save_.setClosesAfterSave(true);
      self->save(CaptureStore::shared());
    } else if (answer == dontSaveAnswer) {
      self->save_.discard();
      self->window_->close();
    }
  });
  alert->open();
}

}  // namespace pictavo
