#include "media/scene/video_mask.h"

#include "media/scene/scene_raster.h"
#include "media/scene/video_edit_ranges.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

constexpr double highlightEase = 0.2;

// The smallest whole-pixel rectangle holding the mask's area, inside the frame.
QRect maskPixelRegion(const QRectF& unit, QSize frame) {
  const double x0 = unit.x() * frame.width(), y0 = unit.y() * frame.height();
  const double x1 = x0 + unit.width() * frame.width(), y1 = y0 + unit.height() * frame.height();
  const QRect whole(QPoint(int(std::floor(x0)), int(std::floor(y0))),
                    QPoint(int(std::ceil(x1)) - 1, int(std::ceil(y1)) - 1));
  return whole & QRect(QPoint(0, 0), frame);
}

// Each mask filters its own region of what the masks before it drew, its piece's edges clamped: where masks
// overlap, the later one reads the earlier one's result.
void blurOrPixellate(QImage& picture, const VideoMask& mask, double shortSide) {
  const QRect region = maskPixelRegion(mask.rect, picture.size());
  if (region.width() < 1 || region.height() < 1) return;
  QImage piece = picture.copy(region);
  if (mask.kind == VideoMask::Kind::blur) {
    SceneRaster::blur(piece, (mask.amount * 0.024 + 0.006) * shortSide);
  } else {
    const double cell = std::max(4.0, double(float((mask.amount * 0.03 + 0.01) * shortSide)));
    SceneRaster::pixellate(piece, piece.rect(), cell, QPointF(0, 0));
  }
  QPainter p(&picture);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(region.topLeft(), piece);
}

QImage highlighted(const QImage& picture, const std::vector<std::pair<const VideoMask*, double>>& highlights,
                   double shortSide) {
  double strongest = 0;
  for (const auto& [mask, weight] : highlights) strongest = std::max(strongest, (mask->amount * 0.45 + 0.3) * weight);
  const double dimming = 1 - std::pow(1 - strongest, 2.2);
  QImage holes(picture.size(), QImage::Format_ARGB32_Premultiplied);
  holes.fill(Qt::transparent);
  {
    QPainter p(&holes);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (const auto& [mask, weight] : highlights) {
      const QRect r = maskPixelRegion(mask->rect, picture.size());
      const double radius = float(std::min(std::min(r.width(), r.height()) * 0.5, shortSide * 0.012));
      p.drawRoundedRect(QRectF(r), radius, radius);
    }
  }
  // Dimmed picture with the holes' coverage of the undimmed picture on top.
  QImage result = picture.copy();
  {
    QPainter p(&result);
    p.fillRect(result.rect(), QColor::fromRgbF(0, 0, 0, float(dimming)));
  }
  QImage bright = picture.copy();
  {
    QPainter p(&bright);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, holes);
  }
  QPainter p(&result);
  p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
  p.drawImage(0, 0, holes);
  p.setCompositionMode(QPainter::CompositionMode_Plus);
  p.drawImage(0, 0, bright);
  return result;
}

}  // namespace

std::optional<double> VideoMask::weight(double t) const {
  if (!(start <= t && t < end)) return std::nullopt;
  if (kind != Kind::highlight) return 1.0;
  const double w = smootherstep(std::min(end - t, t - start) / highlightEase);
  if (w <= 0.001) return std::nullopt;
  return w;
}

QImage VideoMask::apply(const std::vector<VideoMask>& masks, const QImage& frame, double t) {
  std::vector<std::pair<const VideoMask*, double>> active;
  for (const VideoMask& mask : masks)
    if (const auto w = mask.weight(t)) active.emplace_back(&mask, *w);
  if (active.empty() || frame.width() < 1 || frame.height() < 1) return frame;
  const double shortSide = std::min(frame.width(), frame.height());
  QImage picture = SceneRaster::premultiplied(frame).copy();
  std::vector<std::pair<const VideoMask*, double>> highlights;
  for (const auto& entry : active) {
    if (entry.first->kind == Kind::highlight) highlights.push_back(entry);
    else blurOrPixellate(picture, *entry.first, shortSide);
  }
  if (highlights.empty()) return picture;
  return highlighted(picture, highlights, shortSide);
}

}  // namespace pictavo
