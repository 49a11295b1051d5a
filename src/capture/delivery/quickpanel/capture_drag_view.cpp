#include "capture/delivery/quickpanel/capture_drag_view.h"

#include "capture/delivery/quickpanel/quick_drawing.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QContextMenuEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace pictavo {
namespace {

class HoverTint final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x11, 0x11, 0x11, int(0.58 * 255 + 0.5)));
  }
};

}  // namespace

CaptureDragView::CaptureDragView(QWidget* parent) : QWidget(parent), overlay_(new HoverTint(this)) {
  setIdentifier(this, QStringLiteral("quick.drag"));
  // One picture to a screen reader, named for the capture by the owner; its actions stand for the hover buttons.
  setAccessibleRole(this, QAccessible::Graphic);
  setAccessibleName(L10n::localized(QStringLiteral("Screenshot preview. Drag to deliver the PNG.")));
  setMouseTracking(false);
  overlay_->hide();
  overlay_->setGeometry(rect());
}

void CaptureDragView::setHovered(bool hovered) {
  if (hovered == hovered_) return;
  hovered_ = hovered;
  overlay_->setVisible(hovered);
  if (onHoverChanged) onHoverChanged(hovered);
}

void CaptureDragView::enterEvent(QEnterEvent*) { setHovered(true); }
void CaptureDragView::leaveEvent(QEvent*) { setHovered(false); }

void CaptureDragView::resizeEvent(QResizeEvent*) { overlay_->setGeometry(rect()); }

void CaptureDragView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return event->ignore();
  press_ = event->scenePosition();
}

void CaptureDragView::mouseMoveEvent(QMouseEvent* event) {
  if (!press_ || !QuickCaptureDrag::movedBeyond(*press_, event->scenePosition())) return;
  press_.reset();
  beginDrag();
}

void CaptureDragView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const bool clicked = press_.has_value();
  press_.reset();
  if (clicked && onClick) onClick();
}

void CaptureDragView::contextMenuEvent(QContextMenuEvent* event) {
  if (!onShowMenu) return event->ignore();
  onShowMenu();
}

void CaptureDragView::beginDrag() {
  std::unique_ptr<QMimeData> writer = preparePasteboardWriter ? preparePasteboardWriter() : nullptr;
  if (!writer && fileURL) {
    writer = std::make_unique<QMimeData>();
    writer->setUrls({QUrl::fromLocalFile(QString::fromStdString(fileURL->string()))});
  }
  if (!writer) return;
  const bool accepted = QuickCaptureDrag::begin(this, std::move(writer), image);
  if (onDragEnded) onDragEnded(accepted);
}

void CaptureDragView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QuickDrawing::drawImage(painter, image, QRectF(rect()), isLong, false, 0.34, effectiveAppearance(this));
  if (isLong && image && !image->isNull()) QuickDrawing::drawLongBadge(painter, width() / 2.0, height() - 10, 11);
}

}  // namespace pictavo
