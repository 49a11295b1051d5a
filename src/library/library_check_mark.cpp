#include "library/library_check_mark.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QPainter>
#include <QPainterPath>

namespace pictavo {

LibraryCheckMark::LibraryCheckMark(int size, QWidget* parent) : QWidget(parent) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool LibraryCheckMark::setChecked(bool checked) {
  if (checked == isChecked_) return false;
  isChecked_ = checked;
  ++repaintRequests_;
  update();
  return true;
}

std::array<QPointF, 3> LibraryCheckMark::tickPoints(QSizeF size) {
  const double w = size.width();
  const double h = size.height();
  return {QPointF(0.28 * w, 0.52 * h), QPointF(0.44 * w, 0.34 * h), QPointF(0.73 * w, 0.66 * h)};
}

void LibraryCheckMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
  if (isChecked_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::accent().resolve(effectiveAppearance(this)));
    painter.drawEllipse(circle);
    QPainterPath tick;
    const auto points = tickPoints(size());
    // The points are y-up; the widget is y-down.
    tick.moveTo(points[0].x(), height() - points[0].y());
    for (int i = 1; i < 3; ++i) tick.lineTo(points[i].x(), height() - points[i].y());
    painter.setPen(QPen(Theme::white().resolve(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
  } else {
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.4), 1.5));
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.88));
    painter.drawEllipse(circle);
  }
}

}  // namespace pictavo
