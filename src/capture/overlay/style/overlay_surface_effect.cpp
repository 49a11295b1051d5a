#include "capture/overlay/style/overlay_surface_effect.h"

#include "annotate/gaussian_blur.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <cmath>

namespace pictavo {

OverlaySurfaceEffect::OverlaySurfaceEffect(QWidget* view) : QGraphicsEffect(view) {}

OverlaySurfaceEffect* OverlaySurfaceEffect::find(const QWidget* view) {
  return view ? qobject_cast<OverlaySurfaceEffect*>(view->graphicsEffect()) : nullptr;
}

OverlaySurfaceEffect* OverlaySurfaceEffect::of(QWidget* view) {
  if (auto* effect = find(view)) return effect;
  auto* effect = new OverlaySurfaceEffect(view);
  view->setGraphicsEffect(effect);
  return effect;
}

void OverlaySurfaceEffect::setShadow(const std::optional<Shadow>& shadow) {
  if (shadow == shadow_) return;
  shadow_ = shadow;
  cachedShadow_ = {};
  updateBoundingRect();
  update();
}

void OverlaySurfaceEffect::setOpacity(double opacity) {
  opacity_ = opacity;
  update();
}

void OverlaySurfaceEffect::setPlacement(double lift, double scale, std::optional<QPointF> anchor) {
  lift_ = lift;
  scale_ = scale;
  anchor_ = anchor;
  updateBoundingRect();
  update();
}

double OverlaySurfaceEffect::shadowMargin() const {
  return shadow_ ? std::ceil(std::max(shadow_->blurRadius, 0.0) * 1.5) + 2 : 0;
}

QRectF OverlaySurfaceEffect::boundingRectFor(const QRectF& rect) const {
  const double m = shadowMargin();
  const double below = m + (shadow_ ? std::abs(shadow_->offset) : 0) + std::max(lift_, 0.0);
  return rect.adjusted(-m, -m, m, below);
}

const QImage& OverlaySurfaceEffect::shadowImage(const QPixmap& source, qreal scale) {
  if (!cachedShadow_.isNull() && cachedSource_ == source.cacheKey() && cachedRatio_ == scale) return cachedShadow_;
  const int m = int(std::ceil(shadowMargin() * scale));
  QImage image(source.size() + QSize(2 * m, 2 * m), QImage::Format_RGBA8888_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The surface's own outline, in the shadow's colour.
    QPainter p(&image);
    p.drawPixmap(m, m, source);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    QColor color = shadow_->color;
    color.setAlphaF(float(color.alphaF() * shadow_->opacity));
    p.fillRect(image.rect(), color);
  }
  GaussianBlur::apply(image, shadow_->blurRadius * scale / 2);
  cachedShadow_ = image;
  cachedSource_ = source.cacheKey();
  cachedRatio_ = scale;
  return cachedShadow_;
}

void OverlaySurfaceEffect::draw(QPainter* painter) {
  if (opacity_ <= 0) return;
  QPoint offset;
  const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
  if (pixmap.isNull()) {
    drawSource(painter);
    return;
  }
  const double dpr = pixmap.devicePixelRatio();
  const QRectF bounds(offset, QSizeF(pixmap.size()) / dpr);
  painter->save();
  painter->setOpacity(painter->opacity() * opacity_);
  if (lift_ != 0 || scale_ != 1) {
    const QPointF anchor = anchor_ ? bounds.topLeft() + *anchor_ : bounds.center();
    painter->translate(0, lift_);
    painter->translate(anchor);
    painter->scale(scale_, scale_);
    painter->translate(-anchor);
  }
  if (shadow_) {
    const double m = std::ceil(shadowMargin() * dpr) / dpr;
    painter->drawImage(QRectF(bounds.topLeft() + QPointF(-m, -m + shadow_->offset), bounds.size() + QSizeF(2 * m, 2 * m)),
                       shadowImage(pixmap, dpr));
  }
  painter->drawPixmap(offset, pixmap);
  painter->restore();
}

}  // namespace pictavo
