#include "foundation/widgets/label/themed_rich_label.h"

#include "foundation/widgets/layout/view_tree.h"

namespace pictavo {

ThemedRichLabel::ThemedRichLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::RichText); }

void ThemedRichLabel::setHtml(Markup markup) {
  markup_ = std::move(markup);
  write(effectiveAppearance(this));
}

void ThemedRichLabel::write(Appearance appearance) {
  written_ = appearance;
  setText(markup_ ? markup_(appearance) : QString());
}

void ThemedRichLabel::paintEvent(QPaintEvent* event) {
  const Appearance appearance = effectiveAppearance(this);
  if (written_ != appearance) write(appearance);
  QLabel::paintEvent(event);
}

}  // namespace pictavo
