#include "library/library_thumb_badge.h"

#include "foundation/theme/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <map>
#include <tuple>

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
  // Badges say few different things ("GIF", "Long", durations): each look is drawn once and copied after, as a
  // grid scrolled by a page draws two dozen of them at once. Interface thread only.
  struct Look {
    QString text;
    QSize size;
    qreal scale;
    bool reduced;
    bool operator<(const Look& other) const {
      return std::tuple(text, size.width(), size.height(), scale, reduced) <
             std::tuple(other.text, other.size.width(), other.size.height(), other.scale, other.reduced);
    }
  };
  static std::map<Look, QImage> drawn;
  const Look look{text_, size(), devicePixelRatioF(), Theme::reduceTransparency()};
  auto found = drawn.find(look);
  if (found == drawn.end()) {
    if (drawn.size() >= 256) drawn.clear();
    QImage image(look.size * look.scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(look.scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(look.size)), 5, 5);
    painter.fillPath(path, QColor::fromRgbF(0, 0, 0, look.reduced ? 0.78 : 0.62));
    painter.setFont(badgeFont());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(QPointF(0, 0), QSizeF(look.size)), Qt::AlignCenter, text_);
    painter.end();
    found = drawn.emplace(look, std::move(image)).first;
  }
  QPainter(this).drawImage(QPointF(0, 0), found->second);
}

}  // namespace pictavo
