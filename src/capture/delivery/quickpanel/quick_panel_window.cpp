#include "capture/delivery/quickpanel/quick_panel_window.h"

#include "foundation/l10n/l10n.h"
#include "platform/display/session_kind.h"
#include "platform/x11/compositing_manager.h"
#include "platform/x11/input_shape.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QPolygon>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace pictavo {

QuickPanelWindow::QuickPanelWindow() : HUDPanel(QSize(320, 300), HUDPanel::floatingLevel) {
  setWindowTitle(L10n::localized(QStringLiteral("Quick Overlay")));
  setObjectName(QStringLiteral("quick.panel"));
  // A Wayland desktop places a managed window itself (sway centres a utility window); unmanaged, as the
  // overlay is, the panel stands where Settings puts it, in screen coordinates.
  if (display::sessionKind() == display::SessionKind::wayland) setWindowFlag(Qt::X11BypassWindowManagerHint, true);
}

void QuickPanelWindow::setTakesKey(bool takes) {
  if (takes == takesKey_) return;
  takesKey_ = takes;
  setAllowsKey(takes);
}

void QuickPanelWindow::setCardOutline(const QPainterPath& cards) {
  QRegion region;
  for (const QPolygonF& card : cards.toFillPolygons()) region += QRegion(card.toPolygon());
  cards_ = region;
  applyCardOutline();
}

void QuickPanelWindow::showEvent(QShowEvent* event) {
  HUDPanel::showEvent(event);
  applyCardOutline();
}

void QuickPanelWindow::setLaidOutSize(QSize size) {
  laidOut_ = size;
  putRight_ = false;
}

void QuickPanelWindow::resizeEvent(QResizeEvent* event) {
  HUDPanel::resizeEvent(event);
  applyCardOutline();
  if (!isVisible() || !laidOut_.isValid() || event->size() == laidOut_ || std::exchange(putRight_, true)) return;
  QTimer::singleShot(0, this, [this] {
    if (isVisible() && size() != laidOut_) resize(laidOut_);
  });
}

void QuickPanelWindow::applyCardOutline() {
  if (QGuiApplication::platformName() != u"xcb" || cards_.isEmpty() || !windowHandle()) return;
  // Without a compositing manager the see-through margins and gaps would paint black.
  if (x11::seeThroughShowsBlack()) setMask(cards_);
  else clearMask();
  if (!(windowFlags() & Qt::X11BypassWindowManagerHint) || ignoresMouseEvents()) return;
  x11::setInputShape(std::uint32_t(winId()), cards_, devicePixelRatioF());
}

}  // namespace pictavo
