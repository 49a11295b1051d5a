#include "pins/inspector/inspector_ruler.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "pins/inspector/pixel_inspector_canvas.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace pictavo {
namespace {

constexpr double rulerSteps[] = {1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000, 2000, 5000, 10000};

}  // namespace

double InspectorRuler::majorStep(double magnification) {
  for (double step : rulerSteps) {
    if (step * magnification >= 50) return step;
  }
  return 10000;
}

int InspectorRuler::subdivisions(double majorStep) { return majorStep <= 5 ? 2 : 5; }

InspectorRuler::InspectorRuler(Orientation orientation, QWidget* parent) : QWidget(parent), orientation_(orientation) {
  const bool top = orientation == Orientation::horizontal;
  setIdentifier(this, top ? QStringLiteral("inspector.ruler.top") : QStringLiteral("inspector.ruler.left"));
  setToolTip(L10n::localized(top ? QStringLiteral("Drag down to add a horizontal guide")
                                 : QStringLiteral("Drag right to add a vertical guide")));
}

void InspectorRuler::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Appearance appearance = effectiveAppearance(this);
  painter.fillRect(rect(), Theme::fillSubtle().resolve(appearance));
  const QColor separator = Theme::separator().resolve(appearance);
  if (orientation_ == Orientation::vertical) painter.fillRect(QRectF(width() - 1, 0, 1, height()), separator);
  else painter.fillRect(QRectF(0, height() - 1, width(), 1), separator);
  if (!canvas_) return;
  if (orientation_ == Orientation::horizontal) drawTop(painter);
  else drawLeft(painter);
}

void InspectorRuler::drawTop(QPainter& painter) {
  const Appearance appearance = effectiveAppearance(this);
  const double m = canvas_->magnification();
  const QRectF visible = canvas_->visibleRect();
  const double imageWidth = canvas_->bounds().width();
  const double major = majorStep(m);
  const int parts = subdivisions(major);
  const double minor = major / parts;
  const double originX = mapFromGlobal(canvas_->viewport()->mapToGlobal(QPointF(0, 0))).x();
  const QFont font = Theme::monoFont(10.5);
  const double lineHeight = QFontMetricsF(font).height();
  const QColor tick = Theme::separatorStrong().resolve(appearance);
  painter.setFont(font);
  const auto first = std::int64_t(std::floor(std::max(visible.left(), 0.0) / minor));
  const double last = std::min(visible.right(), imageWidth);
  for (std::int64_t i = first; double(i) * minor <= last; ++i) {
    const double v = double(i) * minor;
    const double x = originX + std::round((v - visible.left()) * m);
    if (i % parts == 0) {
      painter.fillRect(QRectF(x, 0, 1, height() - 1), tick);
      painter.setPen(Theme::textSecondary().resolve(appearance));
      painter.drawText(QPointF(x + 3, 14 - lineHeight + QFontMetricsF(font).ascent()), QString::number(std::llround(v)));
    } else {
      painter.fillRect(QRectF(x, height() - 6, 1, 5), tick);
    }
  }
}

void InspectorRuler::drawLeft(QPainter& painter) {
  const Appearance appearance = effectiveAppearance(this);
  const double m = canvas_->magnification();
  const QRectF visible = canvas_->visibleRect();
  const double imageHeight = canvas_->bounds().height();
  const double major = majorStep(m);
  const int parts = subdivisions(major);
  const double minor = major / parts;
  const double originY = mapFromGlobal(canvas_->viewport()->mapToGlobal(QPointF(0, 0))).y();
  const QFont font = Theme::monoFont(10);
  const QFontMetricsF metrics(font);
  const double labelGap = std::ceil(metrics.height()) + 1;
  const QColor tick = Theme::separatorStrong().resolve(appearance);
  const QColor text = Theme::textSecondary().resolve(appearance);
  const double topRow = imageHeight - visible.bottom();
  const auto first = std::int64_t(std::floor(std::max(topRow, 0.0) / minor));
  const double last = std::min(imageHeight - visible.top(), imageHeight);
  for (std::int64_t i = first; double(i) * minor <= last; ++i) {
    const double v = double(i) * minor;
    const double y = originY + std::round((v - topRow) * m);
    if (i % parts == 0) {
      painter.fillRect(QRectF(0, y, width() - 1, 1), tick);
      const QString label = QString::number(std::llround(v));
      double scale = 1;
      const double textWidth = metrics.horizontalAdvance(label);
      // A label wider than the ruler shrinks, down to 6.5 points.
      if (textWidth > width() - 3) scale = std::max(6.5, 10 * (width() - 3) / textWidth) / 10;
      painter.save();
      painter.setFont(font);
      painter.setPen(text);
      painter.translate(std::round((width() - 1 - textWidth * scale) / 2), y + 1);
      painter.scale(scale, scale);
      painter.drawText(QPointF(0, metrics.ascent()), label);
      painter.restore();
    } else if (double(i % parts) * minor * m > labelGap) {
      // Minor ticks under a major line would run into its label.
      painter.fillRect(QRectF(width() - 6, y, 5, 1), tick);
    }
  }
}

double InspectorRuler::guidePosition(QPointF globalPoint) const {
  const QPointF point = canvas_->toCanvas(canvas_->viewport()->mapFromGlobal(globalPoint));
  return std::round(orientation_ == Orientation::horizontal ? point.y() : point.x());
}

void InspectorRuler::mouseMoveEvent(QMouseEvent* event) {
  if (!canvas_ || !(event->buttons() & Qt::LeftButton)) return;
  const auto axis = orientation_ == Orientation::horizontal ? InspectorGuide::Axis::horizontal : InspectorGuide::Axis::vertical;
  canvas_->setPendingGuide(InspectorGuide{axis, guidePosition(event->globalPosition())});
}

void InspectorRuler::mouseReleaseEvent(QMouseEvent* event) {
  if (!canvas_ || event->button() != Qt::LeftButton) return;
  canvas_->setPendingGuide(std::nullopt);
  const auto axis = orientation_ == Orientation::horizontal ? InspectorGuide::Axis::horizontal : InspectorGuide::Axis::vertical;
  // Released back over a ruler or elsewhere off the picture's area: nothing.
  if (canvas_->rect().contains(canvas_->mapFromGlobal(event->globalPosition()).toPoint()))
    canvas_->addGuide(axis, guidePosition(event->globalPosition()));
}

}  // namespace pictavo
