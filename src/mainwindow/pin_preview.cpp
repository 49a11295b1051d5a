#include "mainwindow/pin_preview.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictavo {
namespace {

const ThemeColor& pinPreviewBackdrop() {
  static const ThemeColor color = Theme::dynamic(QColor(0xF1, 0xF3, 0xF6), QColor(0x1A, 0x1D, 0x23));
  return color;
}

}  // namespace

PinPreview::PinPreview(QImage image, QSizeF imageSize, double opacity, QWidget* parent)
    : QWidget(parent), image_(std::move(image)), imageSize_(imageSize), opacity_(opacity) {}

std::optional<QRectF> PinPreview::imageFrame(const QRectF& bounds, QSizeF imageSize) {
  if (imageSize.width() <= 0 || imageSize.height() <= 0) return std::nullopt;
  const double scale =
      std::min(0.72 * bounds.width() / imageSize.width(), 0.70 * bounds.height() / imageSize.height());
  // The epsilon keeps a product like 1000 × 0.126 from flooring to one point less.
  const QSizeF size(std::floor(imageSize.width() * scale + 1e-9), std::floor(imageSize.height() * scale + 1e-9));
  const QPointF origin(std::round(bounds.center().x() - size.width() / 2),
                       std::round(bounds.center().y() - size.height() / 2));
  return QRectF(origin, size);
}

void PinPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance appearance = effectiveAppearance(this);
  const QColor backdrop = pinPreviewBackdrop().resolve(appearance);
  // Only the two top corners are round: the card's own corners.
  QPainterPath clip;
  const QRectF bounds = rect();
  clip.addRoundedRect(bounds.adjusted(0, 0, 0, 13), 13, 13);
  painter.setClipPath(clip);
  painter.fillRect(bounds, backdrop);
  const std::optional<QRectF> frame = imageFrame(bounds, imageSize_);
  if (!frame) return;
  QPainterPath path;
  path.addRoundedRect(*frame, 8, 8);
  // The shadow: black at 18 % scaled by the pin's opacity, blurred downwards.
  for (int step = 6; step >= 1; --step) {
    QPainterPath layer;
    layer.addRoundedRect(frame->translated(0, 10).adjusted(-step * 3, -step * 3, step * 3, step * 3), 8 + step * 3,
                         8 + step * 3);
    painter.fillPath(layer, QColor(0, 0, 0, static_cast<int>(255 * 0.18 * opacity_ / 6)));
  }
  painter.fillPath(path, QColor(0, 0, 0, static_cast<int>(std::round(255 * opacity_))));
  painter.save();
  painter.setClipPath(path, Qt::IntersectClip);
  painter.fillRect(*frame, backdrop);
  painter.setOpacity(opacity_);
  painter.drawImage(*frame, image_);
  painter.restore();
  painter.setPen(QPen(QColor(0, 0, 0, static_cast<int>(255 * 0.06)), 1));
  painter.drawPath(path);
}

DashedOutline::DashedOutline(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

void DashedOutline::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(Theme::border().resolve(effectiveAppearance(this)), 1.5);
  pen.setDashPattern({6 / 1.5, 4 / 1.5});
  painter.setPen(pen);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius_, radius_);
}

}  // namespace pictavo
