#include "editor/window/editor_colors.h"

#include "foundation/widgets/surfaces/card_view.h"

namespace pictavo {

ThemeColor EditorColors::dynamic(std::uint32_t light, std::uint32_t dark) {
  return Theme::dynamic(QColor::fromRgb(light), QColor::fromRgb(dark));
}

const ThemeColor& EditorColors::bar() {
  static const ThemeColor color = dynamic(0xF8F8F8, 0x272727);
  return color;
}

const ThemeColor& EditorColors::unsaved() {
  static const ThemeColor color = dynamic(0xC76A00, 0xF2B26B);
  return color;
}

CardView* makePlainCard(const ThemeColor& fill, QWidget* parent) {
  return new CardView(fill, std::nullopt, 0, parent);
}

}  // namespace pictavo
