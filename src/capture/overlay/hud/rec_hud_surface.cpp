#include "capture/overlay/hud/rec_hud_surface.h"

#include "capture/overlay/style/recording_bar_style.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pictavo {

RecHUDSurface::RecHUDSurface(double cornerRadius, SurfaceColor fill, QWidget* parent)
    : QWidget(parent),
      cornerRadius_(cornerRadius),
      fill_(fill ? std::move(fill) : SurfaceColor([] { return Theme::hudBackground().resolve({.dark = true}); })),
      border_([this] { return Theme::hudBorder().resolve(effectiveAppearance(this)); }) {
  forceAppearance(this, Appearance{.dark = true});
  setAttribute(Qt::WA_TranslucentBackground);
}

void RecHUDSurface::apply(SurfaceColor fill) {
  fill_ = std::move(fill);
  border_ = [] { return RecordingBarStyle::border(); };
  update();
}

double RecHUDSurface::drawnRadius() const { return std::min(cornerRadius_, height() / 2.0); }

void RecHUDSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double radius = drawnRadius();
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  painter.fillPath(path, fill_());
  if (!border_) return;
  painter.setPen(QPen(border_(), 1));
  painter.drawPath(path);
}

void RecStepCardSurface::enterEvent(QEnterEvent* event) {
  if (onPointer) onPointer();
  RecHUDSurface::enterEvent(event);
}

void RecStepCardSurface::mousePressEvent(QMouseEvent* event) {
  if (onPointer) onPointer();
  RecHUDSurface::mousePressEvent(event);
}

void RecDivider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Theme::hudControl().resolve({.dark = true}));
}

}  // namespace pictavo
