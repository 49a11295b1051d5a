#include "pins/pin_lock_hint.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/symbols/symbol_image.h"
#include "pins/pin_window_controller.h"

#include <QHBoxLayout>
#include <QLabel>

namespace pictavo {

PinLockHint::PinLockHint(PinWindowController* owner) : PinHUDSurface(std::nullopt), owner_(owner) {
  setObjectName(QStringLiteral("pin.lockHint"));
  auto* icon = new QLabel;
  if (auto symbol = symbolImage(QStringLiteral("lock.fill"), 11, Theme::FontWeight::semibold))
    icon->setPixmap(QPixmap::fromImage(symbol->rendered(Theme::hudText().resolve(), icon->devicePixelRatioF())));
  auto* text = makeLabel(L10n::localized(QStringLiteral("Locked · Clicks pass through")), 12, Theme::hudText());
  auto* unlock = new OBButton(L10n::localized(QStringLiteral("Unlock")), OBButton::Style::hudPrimary, OBButton::Size::small);
  unlock->setObjectName(QStringLiteral("pin.unlock"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 4, 4, 4);
  row->setSpacing(8);
  row->addWidget(icon, 0, Qt::AlignVCenter);
  row->addWidget(text, 0, Qt::AlignVCenter);
  row->addWidget(unlock, 0, Qt::AlignVCenter);
  connect(unlock, &QAbstractButton::clicked, this, [this] {
    if (owner_) owner_->setLocked(false);
  });
  adjustSize();
}

}  // namespace pictavo
