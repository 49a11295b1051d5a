// The drawn pointer and click rings of the scene renderer.
#include "capture/engine/recording/events/recording_events.h"
#include "media/scene/scene_raster.h"
#include "media/scene/video_scene_renderer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

constexpr double pulseLength = 0.12;
constexpr double idleDelay = 1.5;
constexpr double idleFade = 0.35;
constexpr double hideFade = 0.15;
constexpr double ringLife = 0.5;
constexpr double ringPoints = 64;

double pointerEndingLead(VideoPointerEnding ending) {
  switch (ending) {
    case VideoPointerEnding::recorded: return 0;
    case VideoPointerEnding::loop: return 1.0;
    case VideoPointerEnding::freeze: return 0.5;
  }
  return 0;
}

}  // namespace

QPointF VideoSceneRenderer::pointerPosition(double t) const {
  if (!cursor_) return {0.5, 0.5};
  const VideoPointerPath& path = *cursor_->path;
  const QPointF p = path.position(t);
  const double D = timeMap_.duration, u = timeMap_.outputTime(t);
  const double b = std::min(pointerEndingLead(cursor_->style.ending), 0.25 * D);
  if (b <= 0 || D - u >= b || cursor_->style.ending == VideoPointerEnding::recorded) return p;
  if (cursor_->style.ending == VideoPointerEnding::freeze) return path.position(timeMap_.sourceTime(D - b));
  const QPointF q = path.position(timeMap_.sourceTime(0));
  const double k = smootherstep(std::clamp(1 - (D - u) / b, 0.0, 1.0));
  return p + k * (q - p);
}

double VideoSceneRenderer::pulse(double t) const {
  if (!cursor_ || cursor_->presses.empty()) return 1;
  const auto& presses = cursor_->presses;
  const auto after = std::upper_bound(presses.begin(), presses.end(), t);
  if (after == presses.begin()) return 1;
  const double x = (t - *std::prev(after)) / pulseLength;
  if (x >= 1) return 1;
  const double q = x < 0.3 ? smootherstep(std::clamp(x / 0.3, 0.0, 1.0))
                           : 1 - smootherstep(std::clamp((x - 0.3) / 0.7, 0.0, 1.0));
  return 1 - 0.15 * q;
}

double VideoSceneRenderer::pointerAlpha(double t) const {
  if (!cursor_) return 0;
  double idle = 1;
  if (cursor_->style.hidesWhenIdle) {
    const auto& samples = cursor_->path->samples;
    const auto after = std::upper_bound(samples.begin(), samples.end(), t,
                                        [](double time, const VideoPointerSample& s) { return time < s.t; });
    const double d = after == samples.begin() ? -idleDelay / idleFade
                                              : (t - std::prev(after)->t - idleDelay) / idleFade;
    idle = 1 - smootherstep(std::clamp(d, 0.0, 1.0));
  }
  double shown = 1;
  for (const VideoPointerHide& hide : cursor_->hides) {
    if (!(hide.start - hideFade < t && t < hide.end + hideFade)) continue;
    const double L = std::max(hide.start - t, t - hide.end);
    shown = L <= 0 ? std::min(shown, 0.0) : std::min(shown, smootherstep(std::clamp(L / hideFade, 0.0, 1.0)));
  }
  return idle * shown;
}

void VideoSceneRenderer::drawPointer(QImage& layer, QPoint origin, QSizeF extent, const QTransform& transform,
                                     const std::vector<double>& times, double canvasHeight, int firstRow) const {
  struct Stamp {
    std::shared_ptr<const VideoPointerGlyph> glyph;
    QTransform placed;  // glyph pixel -> layer pixel
    double alpha;
  };
  std::vector<Stamp> stamps;
  QRect bounds;
  const double magnification = std::hypot(transform.m11(), transform.m12());
  for (double tp : times) {
    const double alpha = pointerAlpha(tp);
    auto glyph = cursor_->shapes->glyph(tp);
    if (alpha <= 0.01 || !glyph || glyph->image.isNull()) continue;
    const QPointF at = pointerPosition(tp);
    const QPointF onCanvas = transform.map(QPointF(extent.width() * at.x(), extent.height() * (1 - at.y())));
    const double g = magnification * (cursor_->style.size / std::max(cursor_->pointsPerPixel, 0.0001)) *
                     extent.width() / std::max(sourceSize_.width(), 1.0) / glyph->pixelsPerPoint * pulse(tp);
    const QPointF tip(onCanvas.x() - origin.x(), canvasHeight - onCanvas.y() - origin.y());
    const QTransform placed = QTransform::fromScale(g, g) *
                              QTransform::fromTranslate(tip.x() - glyph->hotSpot.x() * g, tip.y() - glyph->hotSpot.y() * g);
    bounds |= placed.mapRect(QRectF(glyph->image.rect())).toAlignedRect();
    stamps.push_back({std::move(glyph), placed, alpha});
  }
  // The whole layer's stamps down to this band's last row, and this band's.
  const QRect whole = bounds & QRect(0, 0, layer.width(), firstRow + layer.height());
  bounds = whole & QRect(0, firstRow, layer.width(), layer.height());
  if (stamps.empty() || bounds.isEmpty()) return;
  const double weight = 1.0 / double(times.size());
  using SceneRaster::Edges, SceneRaster::Filter;
  if (times.size() == 1) {
    const Stamp& s = stamps.front();
    SceneRaster::Placement placement{s.placed, Edges::transparent, Filter::smoothDownsampling, s.alpha};
    placement.firstRow = firstRow;
    SceneRaster::draw(layer, s.glyph->image, placement, bounds.translated(0, -firstRow));
    return;
  }
  // Samples are summed at their weight, so a pointer missing from some samples fades.
  QImage sum(bounds.size(), QImage::Format_ARGB32_Premultiplied);
  sum.fill(Qt::transparent);
  const QTransform toSum = QTransform::fromTranslate(-whole.x(), -whole.y());
  for (const Stamp& s : stamps)
    SceneRaster::draw(sum, s.glyph->image,
                      {s.placed * toSum, Edges::transparent, Filter::smoothDownsampling, s.alpha * weight,
                       SceneRaster::Blend::add, SceneRaster::Precision::exact, bounds.y() - whole.y()},
                      sum.rect());
  QPainter p(&layer);
  p.drawImage(bounds.topLeft() - QPoint(0, firstRow), sum);
}

void VideoSceneRenderer::drawRings(QImage& layer, QPoint origin, QSizeF extent, const QTransform& transform,
                                   double t, double canvasHeight, int firstRow) const {
  const double u = timeMap_.outputTime(t);
  const auto& clicks = rings_->clicks;
  auto first = std::upper_bound(clicks.begin(), clicks.end(), u - ringLife,
                                [](double time, const auto& click) { return time < click.first; });
  const double D = extent.width() *
                   (ringPoints / std::max(rings_->pointsPerPixel, 0.0001) *
                    std::hypot(transform.m11(), transform.m12())) /
                   std::max(sourceSize_.width(), 1.0);
  const QImage& glyph = rings_->glyph;
  for (auto click = first; click != clicks.end() && click->first <= u; ++click) {
    const double p = (u - click->first) * 2;
    const double growth = 1 - std::pow(1 - p, 3);
    const double alpha = p < 0.3 ? 1 : 1 - std::pow((p - 0.3) / 0.7, 2);
    const double k = (growth * 0.65 + 0.35) * D / std::max(glyph.width(), 1);
    const QPointF centre = transform.map(QPointF(extent.width() * click->second.x(),
                                                 extent.height() * (1 - click->second.y())));
    const QPointF c(centre.x() - origin.x(), canvasHeight - centre.y() - origin.y());
    const QTransform placed = QTransform::fromScale(k, k) *
                              QTransform::fromTranslate(c.x() - glyph.width() * k / 2, c.y() - glyph.height() * k / 2);
    SceneRaster::Placement placement{placed, SceneRaster::Edges::transparent,
                                     SceneRaster::Filter::smoothDownsampling, std::max(alpha, 0.0)};
    placement.firstRow = firstRow;
    SceneRaster::draw(layer, glyph, placement, layer.rect());
  }
}

}  // namespace pictavo
