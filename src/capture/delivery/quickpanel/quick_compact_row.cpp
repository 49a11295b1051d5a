#include "capture/delivery/quickpanel/quick_compact_row.h"

#include "capture/delivery/quickpanel/quick_panel_geometry.h"
#include "capture/delivery/quickpanel/quick_row_thumbnail.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QContextMenuEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace pictavo {

QuickCompactRow::QuickCompactRow(const QUuid& id, QWidget* parent)
    : CardView(Theme::controlSurface(), Theme::separator(), 10, parent),
      id_(id),
      thumbnail_(new QuickRowThumbnail(this)),
      titleLabel_(makeLabel(QString(), 13, Theme::textPrimary(), 1, false, Theme::FontWeight::semibold)),
      metaLabel_(makeLabel(QString(), 11, Theme::textSecondary())) {
  setIdentifier(this, QStringLiteral("quick.row"));
  // One button to a screen reader: a press brings it to the card, show-menu opens its menu.
  setAccessibleRole(this, QAccessible::Button);
  setAccessibleActions(this, {{QAccessibleActionInterface::pressAction(),
                               [this] {
                                 if (onSelect) onSelect();
                               }},
                              {QAccessibleActionInterface::showMenuAction(), [this] {
                                 if (onShowMenu) onShowMenu();
                               }}});
  titleLabel_->setParent(this);
  metaLabel_->setParent(this);
  metaLabel_->setFont(Theme::monoFont(11));
  // The row answers every press inside its frame, its labels included.
  titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  metaLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QuickCompactRow::setHovered(bool hovered) {
  hovered_ = hovered;
  setFillColor(hovered ? Theme::controlSurfaceHover() : Theme::controlSurface());
  setBorderColor(hovered ? Theme::separatorStrong() : Theme::separator());
}

void QuickCompactRow::resizeEvent(QResizeEvent*) {
  const auto parts = QuickPanelGeometry::row(size());
  thumbnail_->setGeometry(parts.thumbnail);
  titleLabel_->setGeometry(parts.title);
  metaLabel_->setGeometry(parts.meta);
}

void QuickCompactRow::enterEvent(QEnterEvent*) { setHovered(true); }
void QuickCompactRow::leaveEvent(QEvent*) { setHovered(false); }

void QuickCompactRow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  press_ = event->scenePosition();
}

void QuickCompactRow::mouseMoveEvent(QMouseEvent* event) {
  if (!press_ || !QuickCaptureDrag::movedBeyond(*press_, event->scenePosition())) return;
  std::unique_ptr<QMimeData> writer = preparePasteboardWriter ? preparePasteboardWriter() : nullptr;
  // Without a writer the press stays, so the release still selects the row.
  if (!writer) return;
  press_.reset();
  const bool accepted = QuickCaptureDrag::begin(this, std::move(writer), thumbnail_->image);
  if (onDragEnded) onDragEnded(accepted);
}

void QuickCompactRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const bool pressed = press_.has_value();
  press_.reset();
  if (pressed && onSelect) onSelect();
}

void QuickCompactRow::contextMenuEvent(QContextMenuEvent* event) {
  if (onMenu) onMenu(event->reason() == QContextMenuEvent::Mouse ? event->pos() : QPoint(12, height() / 2));
}

}  // namespace pictavo
