#include "recording/interface/pill/recording_progress_view.h"

#include "foundation/theme/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace pictavo {

RecordingProgressView::RecordingProgressView(QWidget* parent)
    : QWidget(parent), color_(Theme::hudAccent().resolve(Appearance{.dark = true})) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RecordingProgressView::setFraction(double fraction) {
  const double old = fraction_;
  fraction_ = fraction;
  const QWindow* handle = window()->windowHandle();
  const double scale = handle ? handle->devicePixelRatio() : 2;
  if (fraction == 0 || fraction == 1 || std::abs(fraction - old) * width() * scale >= 1) redraw();
}

void RecordingProgressView::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  redraw();
}

void RecordingProgressView::redraw() {
  ++redraws_;
  update();
}

void RecordingProgressView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double r = height() / 2.0;
  QPainterPath track;
  track.addRoundedRect(QRectF(rect()), r, r);
  painter.fillPath(track, QColor::fromRgbF(1, 1, 1, 0.16f));
  const double done = std::clamp(fraction_, 0.0, 1.0) * width();
  if (done <= 0) return;
  QPainterPath bar;
  bar.addRoundedRect(QRectF(0, 0, done, height()), r, r);
  painter.fillPath(bar, color_);
}

}  // namespace pictavo
