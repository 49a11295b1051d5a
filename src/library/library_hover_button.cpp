#include "library/library_hover_button.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QPainter>
#include <QPainterPath>

namespace pictavo {

LibraryHoverButton::LibraryHoverButton(const QString& symbol, const QString& label, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol) {
  setFixedSize(28, 28);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  setLabel(label);
}

void LibraryHoverButton::setLabel(const QString& label) {
  label_ = label;
  setToolTip(label);
  setAccessibleName(label);
}

void LibraryHoverButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shadow;
  shadow.addRoundedRect(QRectF(rect()).adjusted(0.5, 1.5, -0.5, 0), 7, 7);
  painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, 0.16));
  QPainterPath body;
  body.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1), 7, 7);
  painter.fillPath(body, QColor::fromRgbF(1, 1, 1, Theme::reduceTransparency() ? 1.0 : 0.94));
  if (const auto image = symbolImage(symbol_, label_, 13, Theme::FontWeight::medium)) {
    const QSizeF size = image->size();
    image->draw(painter, QPointF((width() - size.width()) / 2, (height() - 1 - size.height()) / 2), QColor(0x15171C));
  }
}

}  // namespace pictavo
