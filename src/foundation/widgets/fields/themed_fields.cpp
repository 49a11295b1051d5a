#include "foundation/widgets/fields/themed_fields.h"

#include "foundation/widgets/layout/view_tree.h"

namespace pictavo {

namespace {

// Resolved as the field is drawn: the palette changes only when the appearance did (and draws once more then).
void followAppearance(QWidget* field, const ThemeColor& fill) {
  const Appearance appearance = effectiveAppearance(field);
  QPalette colors = field->palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    colors.setColor(group, QPalette::Base, fill.resolve(appearance));
    colors.setColor(group, QPalette::Window, fill.resolve(appearance));
    colors.setColor(group, QPalette::Text, Theme::textPrimary().resolve(appearance));
    colors.setColor(group, QPalette::PlaceholderText, Theme::textTertiary().resolve(appearance));
    colors.setColor(group, QPalette::Highlight, Theme::accentSelection().resolve(appearance));
    colors.setColor(group, QPalette::HighlightedText, Theme::textPrimary().resolve(appearance));
  }
  colors.setColor(QPalette::Disabled, QPalette::Base, fill.resolve(appearance));
  colors.setColor(QPalette::Disabled, QPalette::Text, Theme::textTertiary().resolve(appearance));
  if (colors != field->palette()) field->setPalette(colors);
}

}  // namespace

void ThemedLineEdit::setFill(const ThemeColor& fill) {
  fill_ = fill;
  update();
}

void ThemedLineEdit::paintEvent(QPaintEvent* event) {
  followAppearance(this, fill_);
  QLineEdit::paintEvent(event);
}

void ThemedPlainTextEdit::paintEvent(QPaintEvent* event) {
  followAppearance(this, Theme::surface());
  QPlainTextEdit::paintEvent(event);
}

}  // namespace pictavo
