#include "recording/interface/recording_focus_ring.h"

#include "foundation/widgets/layout/view_tree.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pictavo {

RecordingFocusRing::RecordingFocusRing(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setIdentifier(this, QStringLiteral("rec.focusRing"));
}

void RecordingFocusRing::setRadius(double radius) {
  if (radius == radius_) return;
  radius_ = radius;
  update();
}

void RecordingFocusRing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double r = std::max(std::min(height() / 2.0, radius_) - 1, 0.0);
  QPainterPath ring;
  ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r, r);
  painter.strokePath(ring, QPen(QColor::fromRgbF(1, 1, 1, 0.35f), 2));
}

}  // namespace pictavo
