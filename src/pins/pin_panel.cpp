#include "pins/pin_panel.h"

#include "foundation/l10n/l10n.h"
#include "foundation/widgets/surfaces/hud_panel.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace pictavo {

PinPanel::PinPanel(const QRect& frame) : QWidget(nullptr) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_DeleteOnClose, false);
  setObjectName(QStringLiteral("pin.window"));
  setWindowTitle(L10n::localized(QStringLiteral("Pinned Screenshot")));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  setGeometry(frame);
  showOnAllWorkspaces(this);
}

void PinPanel::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (onClose) onClose();
}

void PinPanel::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (onMove) onMove();
}

}  // namespace pictavo
