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
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  QPainterPath path;
  const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  path.addRoundedRect(bounds, radius_, radius_);
  painter.fillPath(path, Qt::white);
  const QSizeF size = image_.deviceIndependentSize();
  if (size.width() > 0 && size.height() > 0) {
    painter.save();
    painter.setClipPath(path);
    const double scale = std::max(width() / size.width(), height() / size.height());
    const QSizeF drawn = size * scale;
    painter.drawImage(QRectF(QPointF(width() - drawn.width(), height() - drawn.height()) / 2, drawn), image_);
    painter.restore();
  }
  painter.setPen(QPen(Theme::separator().resolve(effectiveAppearance(this)), 1));
  painter.drawPath(path);
}

}  // namespace pictavo
