#include "capture/delivery/quickpanel/quick_panel_window.h"

#include "foundation/l10n/l10n.h"
#include "platform/display/session_kind.h"
#include "platform/x11/input_shape.h"

#include <QGuiApplication>
#include <QWindow>

#include <cmath>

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

void QuickPanelWindow::setInputArea(const QRegion& area) {
  inputArea_ = area;
  applyInputArea();
}

void QuickPanelWindow::showEvent(QShowEvent* event) {
  HUDPanel::showEvent(event);
  applyInputArea();
}

void QuickPanelWindow::resizeEvent(QResizeEvent* event) {
  HUDPanel::resizeEvent(event);
  applyInputArea();
}

void QuickPanelWindow::applyInputArea() {
  if (!(windowFlags() & Qt::X11BypassWindowManagerHint) || QGuiApplication::platformName() != u"xcb") return;
  if (inputArea_.isEmpty() || ignoresMouseEvents() || !windowHandle()) return;
  const qreal ratio = devicePixelRatioF();
  QRegion pixels;
  for (const QRect& r : inputArea_) {
    const auto at = [ratio](int v) { return int(std::lround(v * ratio)); };
    pixels += QRect(QPoint(at(r.left()), at(r.top())), QPoint(at(r.right() + 1) - 1, at(r.bottom() + 1) - 1));
  }
  x11::setInputShape(std::uint32_t(winId()), pixels);
}

}  // namespace pictavo
