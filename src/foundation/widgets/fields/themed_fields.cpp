#include "foundation/widgets/fields/themed_fields.h"

#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/themed_scroll_bars.h"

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

// The face is drawn from the button colours, the list from the base ones; the list, a child window, inherits them.
void followAppearanceInPopUp(QComboBox* popUp) {
  const Appearance appearance = effectiveAppearance(popUp);
  QPalette colors = popUp->palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const QColor text = (group == QPalette::Disabled ? Theme::textTertiary() : Theme::textPrimary()).resolve(appearance);
    colors.setColor(group, QPalette::Button, Theme::fillSecondary().resolve(appearance));
    colors.setColor(group, QPalette::ButtonText, text);
    colors.setColor(group, QPalette::Window, Theme::controlSurface().resolve(appearance));
    colors.setColor(group, QPalette::WindowText, text);
    colors.setColor(group, QPalette::Base, Theme::controlSurface().resolve(appearance));
    colors.setColor(group, QPalette::Text, text);
    colors.setColor(group, QPalette::Highlight, Theme::accentSelection().resolve(appearance));
    colors.setColor(group, QPalette::HighlightedText, Theme::textPrimary().resolve(appearance));
  }
  if (colors != popUp->palette()) popUp->setPalette(colors);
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

ThemedPlainTextEdit::ThemedPlainTextEdit(QWidget* parent) : QPlainTextEdit(parent) { useThemedScrollBars(this); }

void ThemedPlainTextEdit::paintEvent(QPaintEvent* event) {
  followAppearance(this, Theme::surface());
  QPlainTextEdit::paintEvent(event);
}

void ThemedComboBox::showPopup() {
  followAppearanceInPopUp(this);
  QComboBox::showPopup();
}

void ThemedComboBox::paintEvent(QPaintEvent* event) {
  followAppearanceInPopUp(this);
  QComboBox::paintEvent(event);
}

}  // namespace pictavo
