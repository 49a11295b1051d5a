#include "editor/window/not_available_pane.h"

#include "foundation/l10n/l10n.h"
#include "foundation/widgets/label/label.h"

#include <QVBoxLayout>

namespace pictavo {

NotAvailablePane::NotAvailablePane(const QString& feature, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 24, 16, 16);
  column->setSpacing(6);
  Label* title = makeLabel(L10n::localized(QStringLiteral("Not available yet")), 13, Theme::textPrimary(), 1, false,
                           Theme::FontWeight::semibold);
  title->setObjectName(QStringLiteral("editor.notAvailable"));
  column->addWidget(title);
  column->addWidget(makeLabel(feature, 12, Theme::textSecondary(), 0));
  column->addStretch(1);
}

}  // namespace pictavo
