#include "foundation/widgets/buttons/themed_flat_button.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"

namespace pictavo {

ThemedFlatButton::ThemedFlatButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
  setFlat(true);
}

void ThemedFlatButton::paintEvent(QPaintEvent* event) {
  // Resolved as it is drawn: the palette changes only when the appearance did.
  const Appearance appearance = effectiveAppearance(this);
  QPalette colors = palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    colors.setColor(group, QPalette::ButtonText, Theme::textPrimary().resolve(appearance));
  colors.setColor(QPalette::Disabled, QPalette::ButtonText, Theme::textTertiary().resolve(appearance));
  if (colors != palette()) setPalette(colors);
  QPushButton::paintEvent(event);
}

}  // namespace pictavo
