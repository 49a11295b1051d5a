#include "capture/session/view/overlay_crosshair.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace pictavo {

OverlayCrosshair::OverlayCrosshair(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  hide();
}

void OverlayCrosshair::update(std::optional<QPointF> point, double scale) {
  if (!point) {
    hide();
    return;
  }
  const double s = std::max(scale, 1.0);
  const double p = 1 / s;
  const double x = std::floor(point->x() * s) / s;
  const double y = std::floor(point->y() * s) / s;
  const std::array<QRectF, 2> edges{QRectF(x - p, 0, 3 * p, height()), QRectF(0, y - p, width(), 3 * p)};
  const std::array<QRectF, 2> lines{QRectF(x, 0, p, height()), QRectF(0, y, width(), p)};
  const bool wasHidden = isHidden();
  if (edges == edges_ && !wasHidden) return;
  // Only the bands: a full-screen repaint on every pointer move would redraw the frozen picture beneath.
  QRegion dirty;
  for (const std::array<QRectF, 2>* bands : {&std::as_const(edges_), &edges}) {
    for (const QRectF& band : *bands) {
      dirty += QRectF(band.x(), height() - band.y() - band.height(), band.width(), band.height()).toAlignedRect();
    }
  }
  edges_ = edges;
  lines_ = lines;
  if (wasHidden) {
    show();
  } else {
    QWidget::update(dirty);
  }
}

void OverlayCrosshair::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Drawn in y-up points so the bands land on the same device pixels as the canvas.
  painter.translate(0, height());
  painter.scale(1, -1);
  for (const QRectF& edge : edges_) painter.fillRect(edge, QColor::fromRgbF(0, 0, 0, 0.45f));
  for (const QRectF& line : lines_) painter.fillRect(line, QColor::fromRgbF(1, 1, 1, 0.9f));
}

}  // namespace pictavo
