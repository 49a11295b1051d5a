#include "editor/window/editor_drag_handle.h"

#include "capture/delivery/capture_actions.h"
#include "capture/delivery/quick_drag.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/feedback/toast.h"

#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QUrl>

#include <cmath>

namespace pictavo {

EditorDragHandle::EditorDragHandle() {
  button_ = new OBButton(L10n::localized(QStringLiteral("Drag")), OBButton::Style::secondary, OBButton::Size::regular,
                         QStringLiteral("hand.draw"));
  const QString help = L10n::localized(QStringLiteral("Drag the image into another app"));
  button_->setToolTip(help);
  button_->setAccessibleDescription(help);
  button_->setObjectName(QStringLiteral("editor.drag"));
  // The handle takes every press itself.
  button_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* fill = new QHBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(button_);
  setCursor(Qt::OpenHandCursor);
  beginDrag = [](EditorDragHandle* source, const std::filesystem::path& file, const QImage& image) {
    // Only the file's address: a drop target never asks this process for data it would have to wait for.
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    // The picture under the pointer is at most 220 points on its longer side, as sharp as the screen shows it.
    QuickDrag::drag(source, std::move(data),
                    QuickDrag::dragPicture(image, QSizeF(source->size()), source->devicePixelRatioF()));
  };
}

void EditorDragHandle::explain() {
  Toast::show(L10n::localized(QStringLiteral("Drag the image into another app")), std::nullopt,
              QStringLiteral("hand.draw"));
}

void EditorDragHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (!document()) return;
  QPointer<EditorDragHandle> self(this);
  file_ = std::make_shared<EditorDragFile>([self]() -> std::optional<EditorDragFile::Job> {
    if (!self) return std::nullopt;
    std::optional<CaptureDocument> current = self->document();
    if (!current) return std::nullopt;
    return CaptureActions::dragFileWriter(*current, AppSettings::shared());
  });
  EditorDragFile* file = file_.get();
  QObject::connect(file, &EditorDragFile::written, this, [this, file] { fileWritten(file); });
  const std::weak_ptr<EditorDragFile> later = file_;
  const bool deferred = waitForLabels && waitForLabels([later] {
    if (const auto held = later.lock()) held->start();
  });
  if (!deferred) file->start();
  pressedAt_ = event->position().toPoint();
  held_ = true;
  wantsDrag_ = false;
  button_->setDown(true);
}

void EditorDragHandle::mouseMoveEvent(QMouseEvent* event) {
  if (!pressedAt_ || !file_) return;
  const QPointF moved = event->position() - QPointF(*pressedAt_);
  if (std::hypot(moved.x(), moved.y()) < dragDistance) return;
  pressedAt_.reset();
  button_->setDown(false);
  wantsDrag_ = true;
  if (file_->outcome()) return startDrag();
  // Still writing (a spoken label, the file): the pointer says so until the drag can start.
  setCursor(Qt::BusyCursor);
}

void EditorDragHandle::mouseReleaseEvent(QMouseEvent*) {
  button_->setDown(false);
  held_ = false;
  // A drag still waiting for its file is dropped with the button, and says how the handle works.
  const bool waited = std::exchange(wantsDrag_, false);
  setCursor(Qt::OpenHandCursor);
  if (pressedAt_ || waited) {
    pressedAt_.reset();
    explain();
  }
}

void EditorDragHandle::fileWritten(EditorDragFile* file) {
  if (file != file_.get() || !wantsDrag_ || !held_) return;
  startDrag();
}

void EditorDragHandle::startDrag() {
  wantsDrag_ = false;
  setCursor(Qt::OpenHandCursor);
  const std::optional<EditorDragFile::Outcome> outcome = file_->outcome();
  if (!outcome) return;
  if (!*outcome) return CaptureUI::present(outcome->error());
  const QImage image = preview();
  held_ = false;
  if (beginDrag) beginDrag(this, **outcome, image);
}

}  // namespace pictavo
