#include "library/library_thumb_badge.h"

#include "foundation/theme/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictavo {

LibraryThumbBadge::LibraryThumbBadge(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  hide();
}

const QFont& LibraryThumbBadge::badgeFont() {
  static const QFont font = Theme::digitsFont(10.5, Theme::FontWeight::semibold);
  return font;
}

int LibraryThumbBadge::widthFor(double textWidth) { return int(std::ceil(textWidth)) + 12; }

void LibraryThumbBadge::setText(const QString& text) {
  setVisible(!text.isEmpty());
  if (text == text_) return;
  text_ = text;
  size_ = QSize(widthFor(QFontMetricsF(badgeFont()).horizontalAdvance(text_)), 18);
  resize(size_);
  updateGeometry();
  update();
}

QSize LibraryThumbBadge::sizeHint() const { return size_; }

void LibraryThumbBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 5, 5);
  painter.fillPath(path, QColor::fromRgbF(0, 0, 0, Theme::reduceTransparency() ? 0.78 : 0.62));
  painter.setFont(badgeFont());
  painter.setPen(Qt::white);
  painter.drawText(QRectF(rect()), Qt::AlignCenter, text_);
}

}  // namespace pictavo
