#include "editor/window/project_editor_controller.h"

#include "capture/delivery/capture_actions.h"
#include "capture/store/capture_store.h"
#include "capture/store/capture_work.h"
#include "editor/window/editor_window.h"
#include "editor/window/editor_hooks.h"
#include "editor/window/editor_text.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/buttons/ob_button.h"

#include <QMenu>
#include <QPointer>

namespace pictavo {
std::vector<ProjectEditorController::ExportMenuItem> ProjectEditorController::exportMenuItems() const {
  std::vector<ExportMenuItem> items{
      {editorText("Export Image…"), QStringLiteral("exportImage")},
      {editorText("Export Project…"), QStringLiteral("exportProject")},
      {editorText("Pin to Screen"), QStringLiteral("pinImage")},
      {editorText("Print…"), QStringLiteral("printImage")},
  };
  if (const auto& share = EditorHooks::shared().shareMenuItems) {
    QPointer<const ProjectEditorController> self(this);
    auto entries = share(
        [self]() -> std::optional<EditorHooks::ShareTarget> {
          return self ? std::optional(self->shareTarget()) : std::nullopt;
        },
        [self]() -> QWidget* { return self ? self->views_.exportButton : nullptr; },
        // A label still being transcribed holds sharing back until it is in; a closed editor shares nothing.
        [self](std::function<void()> proceed) {
          if (!self) return proceed();
          self->canvas_->finishTextEditing();
          const bool deferred = self->canvas_->waitForLabels([self, proceed] {
            if (self && !self->isClosed_) proceed();
          });
          if (!deferred) proceed();
        });
    items.push_back({QString(), QString()});
    for (auto& entry : entries) items.push_back({entry.title, entry.identifier, std::move(entry.action)});
  }
  if (CaptureStore::shared().entry(document().id)) {
    items.push_back({QString(), QString()});
    items.push_back({editorText("Show in Folder"), QStringLiteral("revealInFinder")});
  }
  return items;
}

void ProjectEditorController::showExportMenu() {
  canvas_->finishTextEditing();
  auto* menu = new QMenu(window_);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("editor.exportMenu"));
  QPointer<ProjectEditorController> self(this);
  for (const ExportMenuItem& item : exportMenuItems()) {
    if (item.action.isEmpty()) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(Format::actionLabel(item.title));
    action->setObjectName(item.action);
    if (item.action == QLatin1String("printImage")) action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    const QString name = item.action;
    if (item.run) {
      QObject::connect(action, &QAction::triggered, menu, item.run);
      continue;
    }
    QObject::connect(action, &QAction::triggered, menu, [self, name] {
      if (!self) return;
      if (name == QLatin1String("exportImage")) self->exportImage();
      else if (name == QLatin1String("exportProject")) self->exportProject();
      else if (name == QLatin1String("pinImage")) self->pinImage();
      else if (name == QLatin1String("printImage")) self->requestPrint();
      else if (name == QLatin1String("revealInFinder")) self->revealInFinder();
    });
  }
  QWidget* anchor = views_.exportButton;
  menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
}

EditorHooks::ShareTarget ProjectEditorController::shareTarget() const {
  const CaptureDocument current = document();
  if (!isDirty() && !hasWriteBack() && historyStore_ && historyStore_->entry(current.id)) return current.id;
  return current;
}

void ProjectEditorController::exportImage() {
  if (deferredForLabels(&ProjectEditorController::exportImage)) return;
  CaptureActions::saveAs(document(), AppSettings::shared());
}

void ProjectEditorController::exportProject() {
  if (deferredForLabels(&ProjectEditorController::exportProject)) return;
  CaptureActions::exportProject(document());
}

void ProjectEditorController::pinImage() {
  if (deferredForLabels(&ProjectEditorController::pinImage)) return;
  CaptureActions::pin(document(), [](std::optional<PlatformError> error) {
    if (error) CaptureUI::present(*error);
  });
}

void ProjectEditorController::revealInFinder() { CaptureActions::reveal(document().id, CaptureStore::shared()); }

void ProjectEditorController::finishInsertionCapture(const EditorHooks::InsertionResult& result,
                                                     const QUuid& requestID) {
  if (insertionRequest_ != requestID || isClosed_) return;
  if (!result) {
    CaptureUI::present(result.error());
    return endInsertionCapture();
  }
  if (!*result) return endInsertionCapture();
  const CaptureDocument captured = **result;
  using Data = std::expected<QByteArray, PlatformError>;
  QPointer<ProjectEditorController> self(this);
  CaptureWork::perform<Data>(
      captured, editorText("Preparing screenshot…"),
      [captured]() -> Data {
        if (captured.annotations.empty()) return captured.basePNG;
        auto png = captured.renderPNG();
        if (!png) return std::unexpected(toPlatformError(png.error()));
        return *png;
      },
      [self, requestID](Data data) {
        if (self) self->insertCapturedImage(data, requestID);
      });
}

void ProjectEditorController::insertCapturedImage(const std::expected<QByteArray, PlatformError>& result,
                                                  const QUuid& requestID) {
  if (insertionRequest_ != requestID || isClosed_) return;
  if (!result) {
    CaptureUI::present(result.error());
  } else if (!canvas_->addImage(*result)) {
    CaptureUI::present(CaptureError::imageUnavailable());
  }
  endInsertionCapture();
}

void ProjectEditorController::endInsertionCapture() {
  insertionRequest_.reset();
  if (const auto& registerWindow = EditorHooks::shared().registerWindow) registerWindow(window_);
  window_->show();
  bringToFront();
}

}  // namespace pictavo
