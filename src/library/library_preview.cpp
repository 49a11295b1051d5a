#include "library/library_preview.h"

#include "capture/delivery/quick_drag.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/status/status_views.h"
#include "mainui/capture_tile.h"

#include <QMimeData>
#include <QMouseEvent>

namespace pictavo {

LibraryPreview::LibraryPreview(QWidget* parent) : QWidget(parent), thumbnail_(new ThumbnailView(10, this)) {
  thumbnail_->setFitsInside(true);
  thumbnail_->setAttribute(Qt::WA_TransparentForMouseEvents);
  pinEdges(thumbnail_, this);
  setObjectName(QStringLiteral("library.inspector.preview"));
  setAccessibleName(L10n::localized(QStringLiteral("Preview")));
  setToolTip(L10n::localized(QStringLiteral("Drag to deliver a PNG. Double-click to edit.")));
}

void LibraryPreview::setImage(const QImage& image) {
  image_ = image;
  thumbnail_->setImage(image);
}

void LibraryPreview::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) downPoint_ = event->globalPosition();
}

void LibraryPreview::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  downPoint_.reset();
  if (onOpen) onOpen();
}

void LibraryPreview::mouseMoveEvent(QMouseEvent* event) {
  QMimeData* data = MainUI::captureDragData(downPoint_, event->globalPosition(), preparePasteboardWriter, fileURL);
  if (!data) return;
  downPoint_.reset();
  beginDrag(data);
}

void LibraryPreview::mouseReleaseEvent(QMouseEvent*) { downPoint_.reset(); }

void LibraryPreview::beginDrag(QMimeData* data) {
  QuickDrag::drag(this, std::unique_ptr<QMimeData>(data),
                  QPixmap::fromImage(image_).scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace pictavo
