#include "capture/delivery/quickpanel/quick_root_view.h"

#include <QWheelEvent>

namespace pictavo {

QuickRootView::QuickRootView(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("quick.root")); }

void QuickRootView::enterEvent(QEnterEvent*) {
  if (onHover) onHover(true);
}

void QuickRootView::leaveEvent(QEvent*) {
  if (onHover) onHover(false);
}

void QuickRootView::wheelEvent(QWheelEvent* event) {
  if (onScroll && onScroll(event, event->position())) return event->accept();
  QWidget::wheelEvent(event);
}

}  // namespace pictavo
