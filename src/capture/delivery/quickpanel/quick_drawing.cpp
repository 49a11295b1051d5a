#include "capture/delivery/quickpanel/quick_drawing.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pictavo::QuickDrawing {

std::optional<ImagePlacement> imagePlacement(QSizeF image, const QRectF& rect, bool isLong, bool fill,
                                             double minWidthFraction) {
  if (image.width() <= 0 || image.height() <= 0 || rect.width() <= 0 || rect.height() <= 0) return std::nullopt;
  ImagePlacement out;
  if (isLong) {
    const double width = std::round(std::min(std::max(rect.height() * image.width() / image.height(),
                                                      minWidthFraction * rect.width()),
                                             rect.width()));
    const double height = image.height() * width / image.width();
    if (height > rect.height()) {
      const double x = std::round(rect.center().x() - width / 2);
      out.drawn = QRectF(x, rect.top(), width, height);
      const double fade = std::round(0.35 * rect.height());
      out.fade = QRectF(x, rect.bottom() - fade, width, fade);
      return out;
    }
    out.drawn = QRectF(rect.center().x() - width / 2, rect.center().y() - height / 2, width, height);
    return out;
  }
  const double sx = rect.width() / image.width();
  const double sy = rect.height() / image.height();
  const double scale = fill ? std::max(sx, sy) : std::min(sx, sy);
  const QSizeF size = image * scale;
  out.drawn = QRectF(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2, size.width(),
                     size.height());
  return out;
}

void drawImage(QPainter& painter, const std::optional<QImage>& image, const QRectF& rect, bool isLong, bool fill,
               double minWidthFraction, const Appearance& appearance) {
  const QColor background = Theme::fillSecondary().resolve(appearance);
  painter.fillRect(rect, background);
  if (!image || image->isNull()) return;
  const auto placement = imagePlacement(image->deviceIndependentSize(), rect, isLong, fill, minWidthFraction);
  if (!placement) return;
  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(placement->drawn, *image);
  if (placement->fade) {
    QLinearGradient gradient(placement->fade->bottomLeft(), placement->fade->topLeft());
    QColor clear = background;
    clear.setAlphaF(0);
    gradient.setColorAt(0, background);
    gradient.setColorAt(1, clear);
    painter.fillRect(*placement->fade, gradient);
  }
  painter.restore();
}

void drawLongBadge(QPainter& painter, double centerX, double bottom, double fontSize) {
  const QString text = L10n::localized(QStringLiteral("Long"));
  const QFont font = Theme::font(fontSize, Theme::FontWeight::semibold);
  const QFontMetricsF metrics(font);
  const double w = metrics.horizontalAdvance(text);
  const double h = metrics.height();
  const double x = std::round(centerX - w / 2 - 6);
  const QRectF pill(x, bottom - (std::ceil(h) + 4), std::ceil(w) + 12, std::ceil(h) + 4);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(pill, 5, 5);
  painter.fillPath(path, Theme::translucent(0x212121, 0.86).resolve(Appearance{.dark = true}));
  painter.setFont(font);
  painter.setPen(Theme::hudText().resolve(Appearance{.dark = true}));
  painter.drawText(QRectF(x + 6, pill.top() + 2, std::ceil(w), std::ceil(h)), Qt::AlignLeft | Qt::AlignVCenter, text);
  painter.restore();
}

void drawPlayBadge(QPainter& painter, QPointF center, double diameter) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QColor shade = Theme::hudShade().resolve(Appearance{});
  shade.setAlphaF(0.62);
  painter.setPen(Qt::NoPen);
  painter.setBrush(shade);
  painter.drawEllipse(center, diameter / 2, diameter / 2);
  const double s = 0.42 * diameter;
  const QPointF triangle[] = {{center.x() - 0.36 * s, center.y() - 0.5 * s},
                              {center.x() - 0.36 * s, center.y() + 0.5 * s},
                              {center.x() + 0.56 * s, center.y()}};
  painter.setBrush(Qt::white);
  painter.drawPolygon(triangle, 3);
  painter.restore();
}

void drawPill(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, double alpha) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QColor shade = Theme::hudShade().resolve(Appearance{});
  shade.setAlphaF(alpha);
  QPainterPath path;
  path.addRoundedRect(rect, 4, 4);
  painter.fillPath(path, shade);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(rect, Qt::AlignCenter, text);
  painter.restore();
}

}  // namespace pictavo::QuickDrawing
