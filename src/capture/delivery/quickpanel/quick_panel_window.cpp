#include "capture/delivery/quickpanel/quick_panel_window.h"

#include "foundation/l10n/l10n.h"
#include "platform/display/session_kind.h"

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

}  // namespace pictavo
