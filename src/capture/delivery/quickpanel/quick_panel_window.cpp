#include "capture/delivery/quickpanel/quick_panel_window.h"

#include "foundation/l10n/l10n.h"
#include "platform/display/session_kind.h"
#include "platform/x11/compositing_manager.h"
#include "platform/x11/input_shape.h"

#include <QGuiApplication>
#include <QMoveEvent>
#include <QPainterPath>
#include <QPolygon>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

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

void QuickPanelWindow::resizeEvent(QResizeEvent* event) {
  HUDPanel::resizeEvent(event);
  applyCardOutline();
  answerWindowManager(*event);
}

void QuickPanelWindow::moveEvent(QMoveEvent* event) {
  HUDPanel::moveEvent(event);
  answerWindowManager(*event);
}

void QuickPanelWindow::answerWindowManager(const QEvent& event) {
  if (!event.spontaneous()) {
    // A place of the panel's own choosing starts the count again.
    if (geometry() != own_) insisted_ = 0;
    own_ = geometry();
    return;
  }
  if (!isVisible() || !own_.isValid() || geometry() == own_ || puttingRight_) return;
  // The same place given again and again is a manager that insists; a report still on its way counts too.
  constexpr int rounds = 4;
  insisted_ = geometry() == given_ ? insisted_ + 1 : 1;
  given_ = geometry();
  if (insisted_ > rounds) return;
  puttingRight_ = true;
  QTimer::singleShot(0, this, [this] {
    puttingRight_ = false;
    if (isVisible() && geometry() != own_) setGeometry(own_);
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
