#include "foundation/widgets/surfaces/themed_palette.h"

#include "foundation/theme/theme.h"

namespace pictavo {

QPalette themedPalette(QPalette colors, const Appearance& appearance) {
  const QColor fill = Theme::controlSurface().resolve(appearance);
  const QColor ink = Theme::textPrimary().resolve(appearance);
  for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::ToolTipBase})
    colors.setColor(role, fill);
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    colors.setColor(role, ink);
    colors.setColor(QPalette::Disabled, role, Theme::textPlaceholder().resolve(appearance));
  }
  colors.setColor(QPalette::ToolTipText, ink);
  colors.setColor(QPalette::Highlight, Theme::accent().resolve(appearance));
  colors.setColor(QPalette::HighlightedText, Theme::white().resolve(appearance));
  return colors;
}

}  // namespace pictavo
