#include "editor/canvas/canvas_scene.h"

#include "annotate/annotation_renderer.h"
#include "annotate/beautify_renderer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

// Strokes up to this many points are drawn as they are, everywhere.
constexpr std::size_t simplifiedAbove = 512;
// How far ahead one kept segment may reach, which bounds the work per point.
constexpr std::size_t longestSegment = 64;

double distanceToSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF d = b - a;
  const double length2 = d.x() * d.x() + d.y() * d.y();
  const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0) : 0.0;
  const QPointF nearest = a + t * d;
  return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

std::vector<QPointF> simplifiedPoints(const std::vector<QPointF>& points, double tolerance) {
  std::vector<QPointF> kept;
  kept.reserve(points.size() / 4);
  kept.push_back(points.front());
  std::size_t anchor = 0;
  const std::size_t last = points.size() - 1;
  while (anchor < last) {
    std::size_t end = anchor + 1;
    for (std::size_t candidate = anchor + 2; candidate <= std::min(last, anchor + longestSegment); ++candidate) {
      bool within = true;
      for (std::size_t j = anchor + 1; j < candidate && within; ++j)
        within = distanceToSegment(points[j], points[anchor], points[candidate]) <= tolerance;
      if (!within) break;
      end = candidate;
    }
    kept.push_back(points[end]);
    anchor = end;
  }
  return kept;
}

}  // namespace

QRectF CanvasScene::viewRect(const QRect& widgetArea) const {
  const double m = magnification;
  return QRectF(widgetArea.x() / m, frameSize.height() - (widgetArea.y() + widgetArea.height()) / m,
                widgetArea.width() / m, widgetArea.height() / m);
}

void CanvasScene::paint(QPainter& painter, const QRectF& dirty, const std::vector<AnnotationItem>& items,
                        Part part) const {
  const double m = magnification;
  painter.save();
  // View coordinates: points, y up.
  QTransform view;
  view.scale(m, -m);
  view.translate(0, -frameSize.height());
  painter.setTransform(view, true);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRect(imageRect);
  if (style) {
    if (part != Part::annotations)
      BeautifyRenderer::drawPreview(painter, *style, QRectF(QPointF(0, 0), frameSize), imageRect, m);
    const double radius = std::min(0.5 * std::min(imageRect.width(), imageRect.height()), style->cornerRadius);
    clip = QPainterPath();
    clip.addRoundedRect(imageRect, radius, radius);
  }
  painter.setClipPath(clip, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  painter.translate(imageOffset);
  if (window) {
    QPainterPath cut;
    cut.addRoundedRect(window->rect, window->radius, window->radius);
    painter.setClipPath(cut, Qt::IntersectClip);
  }
  // The picture: only the part under the dirty rectangle, cut from the image with enough pixels.
  if (part != Part::annotations && image) {
    const double grow = std::max(4 / m, 2.0);
    const QRectF area = dirty.translated(-imageOffset)
                            .adjusted(-grow, -grow, grow, grow)
                            .intersected(QRectF(QPointF(0, 0), logicalSize));
    if (!area.isEmpty()) {
      const double sx = image->width() / std::max(logicalSize.width(), 1e-9);
      const double sy = image->height() / std::max(logicalSize.height(), 1e-9);
      const QRect pixels = QRectF(area.x() * sx, (logicalSize.height() - area.bottom()) * sy, area.width() * sx,
                                  area.height() * sy)
                               .toAlignedRect()
                               .intersected(image->rect());
      if (!pixels.isEmpty()) {
        const QRectF target(pixels.x() / sx, logicalSize.height() - (pixels.y() + pixels.height()) / sy,
                            pixels.width() / sx, pixels.height() / sy);
        painter.save();
        // Pixel rows run downwards: draw them in a y-down frame over the same rectangle.
        painter.translate(0, target.top() + target.bottom());
        painter.scale(1, -1);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, *image, QRectF(pixels));
        painter.restore();
      }
    }
  }
  if (part != Part::picture && !items.empty())
    AnnotationRenderer::draw(painter, items, assets, QRectF(QPointF(0, 0), logicalSize), m);
  painter.restore();
}

AnnotationCache::Entry* AnnotationCache::entry(const AnnotationItem& item) {
  if (item.points.size() <= simplifiedAbove) return nullptr;
  Entry& entry = strokes_[item.id];
  if (entry.points != item.points.data() || entry.count != item.points.size() || entry.first != item.points.front() ||
      entry.last != item.points.back() || entry.size != item.size)
    entry = {item.points.data(), item.points.size(), item.points.front(), item.points.back(), item.size, {}, {}};
  return &entry;
}

QRectF AnnotationCache::bounds(const AnnotationItem& item) {
  Entry* stroke = entry(item);
  if (!stroke) return item.bounds();
  if (!stroke->bounds) stroke->bounds = item.bounds();
  return *stroke->bounds;
}

bool AnnotationCache::meets(const AnnotationItem& item, const QRectF& area) {
  if (item.tool == AnnotationTool::spotlight) return true;
  const double margin = item.tool == AnnotationTool::step ? 40 : 16;
  const QRectF shown = bounds(item);
  return shown.isNull() || shown.adjusted(-margin, -margin, margin, margin).intersects(area);
}

std::shared_ptr<const AnnotationItem> AnnotationCache::copy(const AnnotationItem& item) {
  Entry* stroke = entry(item);
  if (!stroke) return std::make_shared<const AnnotationItem>(item);
  if (!stroke->copy) stroke->copy = std::make_shared<const AnnotationItem>(item);
  return stroke->copy;
}

namespace CanvasPainting {

double cost(const AnnotationItem& item) { return 1 + double(item.points.size()) + double(item.text.size()) / 8; }

AnnotationItem simplified(const AnnotationItem& item, double tolerance) {
  if (item.points.size() <= simplifiedAbove || !(tolerance > 0)) return item;
  AnnotationItem copy = item;
  copy.points = simplifiedPoints(item.points, tolerance);
  return copy;
}

}  // namespace CanvasPainting
}  // namespace pictavo
