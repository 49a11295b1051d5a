#include "capture/delivery/quickpanel/quick_row_thumbnail.h"

#include "capture/delivery/quickpanel/quick_drawing.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QPainter>
#include <QPainterPath>

namespace pictavo {

QuickRowThumbnail::QuickRowThumbnail(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QuickRowThumbnail::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  painter.save();
  painter.setClipPath(outline);
  QuickDrawing::drawImage(painter, image, QRectF(rect()), isLong, true, 0.4, effectiveAppearance(this));
  painter.restore();
  if (isLong && image && !image->isNull()) QuickDrawing::drawLongBadge(painter, width() / 2.0, height() - 3, 9);
  if (isVideo) QuickDrawing::drawPlayBadge(painter, QRectF(rect()).center(), 22);
  painter.setPen(QPen(Theme::separator().resolve(effectiveAppearance(this)), 1));
  painter.drawPath(outline);
}

}  // namespace pictavo
