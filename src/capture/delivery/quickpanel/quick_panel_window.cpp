#include "capture/delivery/quickpanel/quick_panel_window.h"

#include "foundation/l10n/l10n.h"

namespace pictavo {

QuickPanelWindow::QuickPanelWindow() : HUDPanel(QSize(320, 300), 3) {
  setWindowTitle(L10n::localized(QStringLiteral("Quick Overlay")));
  setObjectName(QStringLiteral("quick.panel"));
}

void QuickPanelWindow::setTakesKey(bool takes) {
  if (takes == takesKey_) return;
  takesKey_ = takes;
  setAllowsKey(takes);
}

}  // namespace pictavo
