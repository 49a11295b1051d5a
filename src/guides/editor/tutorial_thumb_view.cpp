#include "guides/editor/tutorial_thumb_view.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QPainter>
#include <QPainterPath>

namespace pictavo {

void TutorialThumbView::setImage(const QImage& image) {
  image_ = image;
  update();
}

void TutorialThumbView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  draw(painter, rect(), image_, radius_, Theme::separator().resolve(effectiveAppearance(this)));
}

void TutorialThumbView::draw(QPainter& painter, const QRectF& area, const QImage& image, double radius, const QColor& border) {
  painter.save();
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  QPainterPath path;
  const QRectF bounds = area.adjusted(0.5, 0.5, -0.5, -0.5);
  path.addRoundedRect(bounds, radius, radius);
  painter.fillPath(path, Qt::white);
  const QSizeF size = image.deviceIndependentSize();
  if (size.width() > 0 && size.height() > 0) {
    painter.save();
    painter.setClipPath(path);
    const double scale = std::max(area.width() / size.width(), area.height() / size.height());
    const QSizeF drawn = size * scale;
    painter.drawImage(QRectF(area.center() - QPointF(drawn.width(), drawn.height()) / 2, drawn), image);
    painter.restore();
  }
  painter.setPen(QPen(border, 1));
  painter.drawPath(path);
  painter.restore();
}

}  // namespace pictavo
