#include "capture/overlay/hud/overlay_hud_bar.h"

#include "capture/overlay/style/overlay_style.h"
#include "capture/overlay/style/rec_surface_style.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictavo {

OverlayHUDBar::OverlayHUDBar(QWidget* parent)
    : QWidget(parent),
      fillColor_(OverlayStyle::barFill()),
      borderColor_(QColor::fromRgbF(1, 1, 1, 0.06f)),
      dividerColor_(OverlayStyle::divider()) {
  forceAppearance(this, Appearance{.dark = true});
  setCursor(Qt::ArrowCursor);
}

void OverlayHUDBar::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  if (castsShadow_) RecordingBarStyle::applyHUDShadow(this, radius);
}

void OverlayHUDBar::setDividers(std::vector<double> dividers) {
  dividers_ = std::move(dividers);
  update();
}

void OverlayHUDBar::applyFloatingStyle(const QColor& fill, double radius) {
  setFillColor(fill);
  setBorderColor(RecordingBarStyle::border());
  setDividerColor(RecordingBarStyle::border());
  setDividerHeight(20);
  castsShadow_ = true;
  setCornerRadius(radius);
  update();
}

void OverlayHUDBar::applyFloatingStyle(double radius) { applyFloatingStyle(RecSurfaceStyle::background(), radius); }

std::vector<QRectF> OverlayHUDBar::dividerRects() const {
  std::vector<QRectF> rects;
  const double midY = height() / 2.0;
  for (double x : dividers_) rects.emplace_back(x, std::round(midY - dividerHeight_ / 2), 1, dividerHeight_);
  return rects;
}

void OverlayHUDBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = rect();
  QPainterPath fill;
  fill.addRoundedRect(bounds, cornerRadius_, cornerRadius_);
  painter.fillPath(fill, fillColor_);
  const double borderRadius = std::max(cornerRadius_ - 0.5, 0.0);
  QPainterPath border;
  border.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), borderRadius, borderRadius);
  painter.strokePath(border, QPen(borderColor_, 1));
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const QRectF& divider : dividerRects()) painter.fillRect(divider, dividerColor_);
}

void OverlayHUDBar::mousePressEvent(QMouseEvent* event) { event->accept(); }

}  // namespace pictavo
