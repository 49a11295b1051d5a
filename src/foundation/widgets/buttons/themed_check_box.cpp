#include "foundation/widgets/buttons/themed_check_box.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"

namespace pictavo {

void ThemedCheckBox::paintEvent(QPaintEvent* event) {
  // Resolved as it is drawn: the palette changes only when the appearance did.
  const Appearance appearance = effectiveAppearance(this);
  QPalette colors = palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    colors.setColor(group, QPalette::WindowText, Theme::textPrimary().resolve(appearance));
    // The box and its check mark.
    colors.setColor(group, QPalette::Base, Theme::controlSurface().resolve(appearance));
    colors.setColor(group, QPalette::Text, Theme::textPrimary().resolve(appearance));
  }
  colors.setColor(QPalette::Disabled, QPalette::WindowText, Theme::textTertiary().resolve(appearance));
  colors.setColor(QPalette::Disabled, QPalette::Base, Theme::fillSecondary().resolve(appearance));
  colors.setColor(QPalette::Disabled, QPalette::Text, Theme::textTertiary().resolve(appearance));
  if (colors != palette()) setPalette(colors);
  QCheckBox::paintEvent(event);
}

}  // namespace pictavo
