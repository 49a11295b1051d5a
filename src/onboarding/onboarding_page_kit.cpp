#include "onboarding/onboarding_page_kit.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/symbols/symbol_view.h"

namespace pictavo {

QWidget* onboardingPageHeader(const QString& title, const QString& subtitle) {
  Label* titleLabel = makeLabel(title, 26, Theme::textPrimary(), 2, false, Theme::FontWeight::bold);
  QFont font = titleLabel->font();
  font.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
  titleLabel->setFont(font);
  Label* subtitleLabel = makeLabel(subtitle, 13.5, Theme::textTertiary(), 5);
  titleLabel->setPreferredMaxLayoutWidth(551);
  subtitleLabel->setPreferredMaxLayoutWidth(551);
  return vStack({titleLabel, subtitleLabel}, 8);
}

StackView* onboardingColumn(const QList<QWidget*>& views, int spacing) {
  StackView* column = vStack(views, spacing, StackView::Alignment::fill);
  column->setSizePolicy(QSizePolicy::Preferred, column->sizePolicy().verticalPolicy());
  return column;
}

QWidget* onboardingWarningNote(const QString& text, const QString& identifier, QWidget* accessory) {
  auto* icon = new SymbolView;
  icon->setSymbol(symbolImage(QStringLiteral("exclamationmark.triangle.fill"), 12, Theme::FontWeight::medium));
  icon->setTint(Theme::warning());
  Label* label = makeLabel(text, 12.5, Theme::warningText(), 3);
  setIdentifier(label, identifier);
  QList<QWidget*> views{icon, onboardingColumn({label}, 2)};
  if (accessory) views.append(accessory);
  StackView* row = hStack(views, 8);
  auto* note = new QWidget;
  pinEdges(row, note);
  return note;
}

QString permissionsTurnedOnText(const std::vector<Permission>& permissions) {
  if (permissions.size() == 1) return L10n::localized(QStringLiteral("%@ is on."), {title(permissions.front())});
  QStringList names;
  for (Permission permission : permissions) names.append(title(permission));
  return L10n::localized(QStringLiteral("Now on: %@."), {names.join(L10n::localized(QStringLiteral(", ")))});
}

}  // namespace pictavo
