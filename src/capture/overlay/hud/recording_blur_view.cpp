#include "capture/overlay/hud/recording_blur_view.h"

#include "capture/overlay/style/recording_bar_style.h"

#include <QPainter>
#include <QPainterPath>

namespace pictavo {

RecordingBlurView* RecordingBlurView::make(double cornerRadius, QWidget* parent) {
  return new RecordingBlurView(cornerRadius, parent);
}

RecordingBlurView::RecordingBlurView(double cornerRadius, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RecordingBlurView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor opaque = RecordingBarStyle::background();
  opaque.setAlphaF(1);
  QPainterPath shape;
  shape.addRoundedRect(rect(), cornerRadius_, cornerRadius_);
  painter.fillPath(shape, opaque);
}

}  // namespace pictavo
