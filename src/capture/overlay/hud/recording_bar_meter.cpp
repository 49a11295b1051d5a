#include "capture/overlay/hud/recording_bar_meter.h"

#include "capture/overlay/style/recording_bar_style.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictavo {

RecordingBarMeter::RecordingBarMeter(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  resize(size);
}

int RecordingBarMeter::litBars(float level) {
  if (!std::isfinite(level)) return 0;
  if (level >= 1) return 4;
  return int(std::ceil(std::max(level, 0.0f) * 4));
}

void RecordingBarMeter::setLevel(float level) {
  level_ = level;
  const int lit = litBars(level);
  if (lit == litBars_) return;
  litBars_ = lit;
  update();
}

void RecordingBarMeter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 4; ++i) {
    const double h = 5 + 3 * i;
    // Bars stand centred on the view's middle, growing from left to right.
    const double top = height() - std::round((height() - h) / 2) - h;
    QPainterPath bar;
    bar.addRoundedRect(QRectF(5 * i, top, 3, h), 1.5, 1.5);
    painter.fillPath(bar, i < litBars_ ? RecordingBarStyle::levelGreen() : QColor::fromRgbF(1, 1, 1, 0.2f));
  }
}

}  // namespace pictavo
