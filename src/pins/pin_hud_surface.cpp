#include "pins/pin_hud_surface.h"

#include "capture/overlay/style/rec_surface_style.h"
#include "capture/overlay/style/recording_bar_style.h"

#include <QPainter>

#include <algorithm>

namespace pictavo {

PinHUDSurface::PinHUDSurface(std::optional<double> radius, QWidget* parent) : QWidget(parent), radius_(radius) {
  setAttribute(Qt::WA_TranslucentBackground);
}

double PinHUDSurface::cornerRadius(std::optional<double> radius, double height) {
  return radius ? std::min(*radius, height / 2) : height / 2;
}

void PinHUDSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double r = cornerRadius();
  painter.setPen(QPen(RecordingBarStyle::border(), 1));
  painter.setBrush(RecSurfaceStyle::background());
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

}  // namespace pictavo
