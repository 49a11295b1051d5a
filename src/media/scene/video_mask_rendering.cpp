#include "media/scene/video_mask.h"

#include "media/scene/scene_raster.h"
#include "media/scene/video_edit_ranges.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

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

// One blur or pixelation of a kind and amount over the regions it covers: each group of overlapping regions is
// filtered once, as one piece cut to the group's bounds (edges clamped), and drawn back inside the regions alone.
struct MaskPass {
  VideoMask::Kind kind;
  double amount;
  std::vector<QRect> regions;
  bool overlaps(const QRect& region) const {
    return std::ranges::any_of(regions, [&](const QRect& r) { return r.intersects(region); });
  }
};

void filterPiece(QImage& piece, const MaskPass& pass, double shortSide) {
  if (pass.kind == VideoMask::Kind::blur) {
    SceneRaster::blur(piece, (pass.amount * 0.024 + 0.006) * shortSide);
  } else {
    const double cell = std::max(4.0, double(float((pass.amount * 0.03 + 0.01) * shortSide)));
    SceneRaster::pixellate(piece, piece.rect(), cell, QPointF(0, 0));
  }
}

void runPass(QImage& picture, const MaskPass& pass, double shortSide) {
  // Groups of regions joined by overlaps; apart from each other, their order does not matter.
  std::vector<std::vector<QRect>> groups;
  for (const QRect& region : pass.regions) {
    std::vector<QRect> joined{region};
    std::erase_if(groups, [&](std::vector<QRect>& group) {
      if (std::ranges::none_of(group, [&](const QRect& r) { return r.intersects(region); })) return false;
      joined.insert(joined.begin(), group.begin(), group.end());
      return true;
    });
    groups.push_back(std::move(joined));
  }
  for (const std::vector<QRect>& group : groups) {
    QRect bounds;
    QRegion covered;
    for (const QRect& r : group) {
      bounds |= r;
      covered += r;
    }
    QImage piece = picture.copy(bounds);
    filterPiece(piece, pass, shortSide);
    QPainter p(&picture);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (group.size() > 1) p.setClipRegion(covered);
    p.drawImage(bounds.topLeft(), piece);
  }
}

// The blur and pixelate masks as passes in drawing order. A mask joins the latest pass of its kind and amount
// when nothing drawn after that pass touches its region, which leaves the picture as drawing it in list order
// would; overlapping masks of one kind and amount are filtered once, not once each.
std::vector<MaskPass> maskPasses(const std::vector<std::pair<const VideoMask*, double>>& active, QSize frame) {
  std::vector<MaskPass> passes;
  for (const auto& [mask, weight] : active) {
    if (mask->kind == VideoMask::Kind::highlight) continue;
    const QRect region = maskPixelRegion(mask->rect, frame);
    if (region.width() < 1 || region.height() < 1) continue;
    auto joins = passes.end();
    for (auto pass = passes.end(); pass != passes.begin();) {
      --pass;
      if (pass->kind == mask->kind && pass->amount == mask->amount) {
        joins = pass;
        break;
      }
      if (pass->overlaps(region)) break;
    }
    if (joins != passes.end()) joins->regions.push_back(region);
    else passes.push_back({mask->kind, mask->amount, {region}});
  }
  return passes;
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
  for (const MaskPass& pass : maskPasses(active, picture.size())) runPass(picture, pass, shortSide);
  std::vector<std::pair<const VideoMask*, double>> highlights;
  for (const auto& entry : active)
    if (entry.first->kind == Kind::highlight) highlights.push_back(entry);
  if (highlights.empty()) return picture;
  return highlighted(picture, highlights, shortSide);
}

}  // namespace pictavo
