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

// A pop-up button's face and a stepper's arrows are drawn from the button colours, a pop-up's list and a stepper's
// field from the base ones; the list, a child window, inherits them.
void followAppearanceAsControl(QWidget* control) {
  const Appearance appearance = effectiveAppearance(control);
  QPalette colors = control->palette();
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
  if (colors != control->palette()) control->setPalette(colors);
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
  followAppearanceAsControl(this);
  QComboBox::showPopup();
}

void ThemedComboBox::paintEvent(QPaintEvent* event) {
  followAppearanceAsControl(this);
  QComboBox::paintEvent(event);
}

void ThemedSpinBox::paintEvent(QPaintEvent* event) {
  followAppearanceAsControl(this);
  // The field inside keeps a palette of its own.
  followAppearanceAsControl(lineEdit());
  QSpinBox::paintEvent(event);
}

}  // namespace pictavo
