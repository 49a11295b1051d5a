#include "capture/overlay/hud/recording_bar_surface.h"

#include "capture/overlay/style/rec_surface_style.h"
#include "capture/overlay/style/recording_bar_style.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pictavo {

RecordingBarSurface::RecordingBarSurface(QWidget* parent)
    : QWidget(parent), fillColor(RecSurfaceStyle::background()) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

double RecordingBarSurface::wellRadius(const QRectF& well) { return std::min(well.height() / 2 - 4, 11.0); }

void RecordingBarSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = rect();
  QPainterPath body;
  body.addRoundedRect(bounds, radius, radius);
  painter.fillPath(body, fillColor);
  QPainterPath border;
  border.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
  painter.strokePath(border, QPen(RecordingBarStyle::border(), 1));
  for (const QRectF& well : wells) {
    QPainterPath path;
    const double r = std::max(wellRadius(well), 0.0);
    path.addRoundedRect(well, r, r);
    painter.fillPath(path, RecordingBarStyle::wellFill());
  }
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (double x : dividers)
    painter.fillRect(QRectF(x, std::round(bounds.center().y() - 20), 1, 40), RecordingBarStyle::border());
  for (double y : rules) painter.fillRect(QRectF(10, y, bounds.width() - 20, 1), RecordingBarStyle::border());
}

}  // namespace pictavo
