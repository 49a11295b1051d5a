#include "annotate/annotation_renderer.h"

#include "annotate/image_layer.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>

namespace pictavo::AnnotationRenderer {

namespace {

struct TaperedMetrics {
  double headCap, barb, shaft, tail;
};
TaperedMetrics taperedMetrics(StrokeSize size) {
  static constexpr TaperedMetrics table[] = {{14, 6.5, 2.2, 0.8}, {20, 9.5, 3.5, 1.2}, {28, 13.5, 5.2, 1.8}};
  return table[rawValue(size)];
}

double length(QPointF v) { return std::hypot(v.x(), v.y()); }

QColor qcolor(const RgbaColor& c) { return c.toQColor(); }

void fillRectWithGrey(QPainter& painter, const QRectF& rect) {
  painter.fillRect(rect, QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f));
}

QPainterPath spotlightShape(const AnnotationItem& item) {
  QPainterPath path;
  if (item.spotlightShape == SpotlightShape::ellipse) path.addEllipse(item.rect());
  else path.addRoundedRect(item.rect(), 6, 6);
  return path;
}

void drawSpotlights(QPainter& painter, const std::vector<const AnnotationItem*>& spotlights, const QRectF& canvas) {
  if (spotlights.empty()) return;
  painter.save();
  bool first = true;
  for (const AnnotationItem* item : spotlights) {
    QPainterPath path;
    path.addRect(canvas);
    path.addPath(spotlightShape(*item));
    path.setFillRule(Qt::OddEvenFill);
    painter.setClipPath(path, first && !painter.hasClipping() ? Qt::ReplaceClip : Qt::IntersectClip);
    first = false;
  }
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.fillRect(canvas, QColor::fromRgbF(0, 0, 0, 0.55f));
  painter.restore();
}

void drawShape(QPainter& painter, const AnnotationItem& item) {
  const QRectF r = item.rect();
  if (!(r.width() > 1 || r.height() > 1)) return;
  QPainterPath path;
  if (item.tool == AnnotationTool::ellipse) path.addEllipse(r);
  else path.addRect(r);
  if (item.fill == FillStyle::translucent) painter.fillPath(path, qcolor(item.color.withAlpha(item.color.alpha * 0.28)));
  if (item.fill == FillStyle::solid) painter.fillPath(path, qcolor(item.color.withAlpha(1)));
  QPen pen(qcolor(item.fill == FillStyle::solid ? item.color.withAlpha(1) : item.color),
           StrokeSizes::lineWidth(item.size), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  painter.strokePath(path, pen);
}

QPolygonF headPolygon(QPointF tip, QPointF v, double head, double half) {
  const QPointF base = tip - head * v;
  const QPointF n(-v.y(), v.x());
  return QPolygonF({tip, base + half * n, tip - 0.8 * head * v, base - half * n});
}

QPointF quadratic(QPointF s, QPointF c, QPointF e, double t) {
  return (1 - t) * (1 - t) * s + 2 * t * (1 - t) * c + t * t * e;
}

void drawArrow(QPainter& painter, const AnnotationItem& item) {
  const QPointF s = item.startPoint, e = item.endPoint;
  const double len = length(e - s);
  if (!(len > 4)) return;
  const QPointF u = (e - s) / len;
  const QColor color = qcolor(item.color);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  if (item.arrowStyle == ArrowStyle::tapered) {
    const auto m = taperedMetrics(item.size);
    const double head = std::min(0.45 * len, m.headCap);
    const QPointF n(-u.y(), u.x());
    auto at = [&](double d, double w) { return s + d * u + w * n; };
    const QPolygonF polygon({at(0, m.tail), at(len - head, m.shaft), at(len - 1.15 * head, m.barb), at(len, 0),
                             at(len - 1.15 * head, -m.barb), at(len - head, -m.shaft), at(0, -m.tail)});
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    painter.fillPath(path, color);
    return;
  }
  auto [head, half] = arrowHeadSize(item.size);
  const double limit = (item.arrowStyle == ArrowStyle::double_ ? 0.4 : 0.6) * len;
  if (head > limit) {
    half *= limit / head;
    head = limit;
  }
  QPen shaftPen(color, StrokeSizes::lineWidth(item.size), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  QPainterPath shaft;
  std::vector<QPolygonF> heads;
  switch (item.arrowStyle) {
    case ArrowStyle::line:
      shaft.moveTo(s);
      shaft.lineTo(e - 0.8 * head * u);
      heads.push_back(headPolygon(e, u, head, half));
      break;
    case ArrowStyle::double_:
      shaft.moveTo(s + 0.8 * head * u);
      shaft.lineTo(e - 0.8 * head * u);
      heads.push_back(headPolygon(e, u, head, half));
      heads.push_back(headPolygon(s, -u, head, half));
      break;
    default: {
      const QPointF c = item.controlPoint();
      const double t1 = curveParameter(head, s, c, e);
      const double t2 = curveParameter(0.8 * head, s, c, e);
      const QPointF a = s + t2 * (c - s);
      const QPointF p = quadratic(s, c, e, t2);
      shaft.moveTo(s);
      shaft.cubicTo(s + 2.0 / 3.0 * (a - s), p + 2.0 / 3.0 * (a - p), p);
      const QPointF toTip = e - quadratic(s, c, e, t1);
      heads.push_back(headPolygon(e, toTip / std::max(length(toTip), 0.0001), head, half));
      break;
    }
  }
  painter.strokePath(shaft, shaftPen);
  for (const QPolygonF& polygon : heads) {
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    painter.fillPath(path, color);
  }
}

void drawLine(QPainter& painter, const AnnotationItem& item) {
  if (!(length(item.endPoint - item.startPoint) > 1)) return;
  QPainterPath path;
  path.moveTo(item.startPoint);
  path.lineTo(item.endPoint);
  painter.strokePath(path, QPen(qcolor(item.color), StrokeSizes::lineWidth(item.size), Qt::SolidLine, Qt::RoundCap,
                                Qt::RoundJoin));
}

// Qt's stroker slows down faster than a path grows (a stroke of 100,000 points took seconds), while pieces of a
// path cost in proportion to their points. The pieces of a long stroke meet where the smooth path passes through
// the midpoint of two points, with flat ends and a round dot over the seam; the stroke's own ends get the pen's
// cap from a dot of their own. An opaque pen over the plain composition draws the pieces straight away; any other
// pen draws them opaque into a coverage mask, drawn once with the pen's opacity and the painter's composition, so
// overlaps and crossings count once as in one stroke.
constexpr std::size_t strokePiece = 256;

void strokePieces(QPainter& painter, const std::vector<QPointF>& points, const QPen& pen) {
  const std::size_t n = points.size();
  QPen flat = pen;
  flat.setCapStyle(Qt::FlatCap);
  QPen round = pen;
  round.setCapStyle(Qt::RoundCap);
  // A stroke too short to see whose caps are the cap of a stroke at `at`, ending away from `towards`.
  auto dot = [&painter](QPointF at, QPointF towards, const QPen& cap) {
    const QPointF d = towards - at;
    const double l = std::hypot(d.x(), d.y());
    QPainterPath tiny;
    tiny.moveTo(at);
    tiny.lineTo(l > 0 ? at + d / l * 0.01 : at + QPointF(0.01, 0));
    painter.strokePath(tiny, cap);
  };
  for (std::size_t a = 0; a + 1 < n; a += strokePiece) {
    const std::size_t b = std::min(n - 1, a + strokePiece);  // the curve's segments a … b − 1, as smoothPath makes them
    QPainterPath piece;
    piece.moveTo(a == 0 ? points[0] : (points[a - 1] + points[a]) / 2);
    for (std::size_t i = a; i < b; ++i) piece.cubicTo(points[i], points[i], (points[i] + points[i + 1]) / 2);
    if (b == n - 1) piece.lineTo(points.back());
    painter.strokePath(piece, flat);
    if (b < n - 1) dot((points[b - 1] + points[b]) / 2, points[b], round);
  }
  dot(points.front(), points[1], pen);
  dot(points.back(), points[n - 2], pen);
}

void strokePoints(QPainter& painter, const std::vector<QPointF>& points, const QPen& pen) {
  if (points.size() <= 2 * strokePiece) return painter.strokePath(smoothPath(points), pen);
  if (pen.color().alpha() == 255 && painter.compositionMode() == QPainter::CompositionMode_SourceOver)
    return strokePieces(painter, points, pen);
  // The curve lies within its control points, which are the points and their midpoints.
  double left = points[0].x(), right = left, top = points[0].y(), bottom = top;
  for (const QPointF& p : points) {
    left = std::min(left, p.x()), right = std::max(right, p.x());
    top = std::min(top, p.y()), bottom = std::max(bottom, p.y());
  }
  const double reach = pen.widthF();
  QRectF bounds = QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-reach, -reach, reach, reach);
  if (painter.hasClipping()) bounds = bounds.intersected(painter.clipBoundingRect());
  const QTransform device = painter.deviceTransform();
  QRect pixels = device.mapRect(bounds).toAlignedRect();
  if (painter.device()) pixels = pixels.intersected(QRect(0, 0, painter.device()->width(), painter.device()->height()));
  if (pixels.isEmpty()) return;
  QImage mask(pixels.size(), QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    QPainter coverage(&mask);
    coverage.setRenderHints(painter.renderHints());
    coverage.setTransform(device * QTransform::fromTranslate(-pixels.x(), -pixels.y()));
    QPen opaque = pen;
    QColor solid = pen.color();
    solid.setAlpha(255);
    opaque.setColor(solid);
    strokePieces(coverage, points, opaque);
  }
  painter.save();
  painter.resetTransform();
  painter.setOpacity(painter.opacity() * pen.color().alphaF());
  painter.drawImage(painter.deviceTransform().inverted().mapRect(QRectF(pixels)), mask);
  painter.restore();
}

void drawBrush(QPainter& painter, const AnnotationItem& item) {
  if (item.points.size() < 2) return;
  strokePoints(painter, item.points,
               QPen(qcolor(item.color), StrokeSizes::lineWidth(item.size), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void drawHighlighter(QPainter& painter, const AnnotationItem& item) {
  if (item.points.size() < 2) return;
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_Multiply);
  // Strokes snapped to a text line carry their own height and end flush with the words.
  QPen pen(qcolor(item.color.withAlpha(0.42)), item.resolvedHighlightHeight(), Qt::SolidLine,
           item.highlightHeight ? Qt::FlatCap : Qt::SquareCap, Qt::RoundJoin);
  strokePoints(painter, item.points, pen);
  painter.restore();
}

// Where a mosaic or blur replaces the picture's pixels; none when it draws nothing.
std::optional<QPainterPath> redactionArea(const AnnotationItem& item) {
  QPainterPath area;
  if (item.tool == AnnotationTool::blur || item.mosaicShape == MosaicShape::rectangle) {
    const QRectF r = item.rect();
    if (!(r.width() > 1 && r.height() > 1)) return std::nullopt;
    if (item.tool == AnnotationTool::blur) area.addRoundedRect(r, 4, 4);
    else area.addRect(r);
    return area;
  }
  if (item.points.size() < 2) return std::nullopt;
  QPainterPathStroker stroker;
  stroker.setWidth(StrokeSizes::mosaicBrushWidth(item.size));
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  stroker.setMiterLimit(10);
  area = stroker.createStroke(smoothPath(item.points));
  area.setFillRule(Qt::WindingFill);
  return area;
}

void drawMosaic(QPainter& painter, const AnnotationItem& item, const RenderAssets& assets, const QRectF& canvas) {
  const auto area = redactionArea(item);
  if (!area) return;
  painter.save();
  if (item.mosaicShape == MosaicShape::rectangle) painter.setClipRect(item.rect(), Qt::IntersectClip);
  else painter.setClipPath(*area, Qt::IntersectClip);
  drawRedaction(painter, assets.mosaic, assets.mosaics, item.strength, canvas);
  painter.restore();
}

void drawBlur(QPainter& painter, const AnnotationItem& item, const RenderAssets& assets, const QRectF& canvas) {
  const auto area = redactionArea(item);
  if (!area) return;
  painter.save();
  painter.setClipPath(*area, Qt::IntersectClip);
  RedactionImagePtr image = item.strength == RedactionStrength::medium ? assets.blur : nullptr;
  if (item.strength != RedactionStrength::medium) {
    const auto found = assets.blurs.find(item.strength);
    if (found != assets.blurs.end()) image = found->second;
  }
  if (!image) image = fallbackImage(assets.blur, assets.blurs);
  if (!image) image = fallbackImage(assets.mosaic, assets.mosaics);
  if (image) {
    image->draw(painter, canvas);
  } else {
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    fillRectWithGrey(painter, item.rect());
  }
  painter.restore();
}

void drawImageLayer(QPainter& painter, const AnnotationItem& item) {
  const QRectF r = item.rect();
  if (!(r.width() > 0 && r.height() > 0)) return;
  const auto picture = ImageLayer::image(item);
  if (!picture) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setOpacity(1);
  drawImageUpright(painter, r, *picture);
  painter.restore();
}

}  // namespace

// Text items and step badges draw in annotation_text_drawing.cpp.
void drawText(QPainter& painter, const AnnotationItem& item, double scale);
void drawStep(QPainter& painter, const AnnotationItem& item);

HeadSize arrowHeadSize(StrokeSize size) {
  const double len = StrokeSizes::lineWidth(size) * 3.2 + 8;
  return {len, len * 0.5};
}

double curveParameter(double distance, QPointF start, QPointF control, QPointF end) {
  double lo = 0, hi = 1;
  for (int i = 0; i < 24; ++i) {
    const double m = (lo + hi) / 2;
    if (length(end - quadratic(start, control, end, m)) > distance) lo = m;
    else hi = m;
  }
  return (lo + hi) / 2;
}

QPainterPath smoothPath(const std::vector<QPointF>& points) {
  QPainterPath path;
  if (points.empty()) return path;
  path.moveTo(points[0]);
  for (std::size_t i = 0; i + 1 < points.size(); ++i)
    path.cubicTo(points[i], points[i], (points[i] + points[i + 1]) / 2);
  path.lineTo(points.back());
  return path;
}

RedactionImagePtr fallbackImage(const RedactionImagePtr& image,
                                const std::map<RedactionStrength, RedactionImagePtr>& images) {
  if (image) return image;
  for (RedactionStrength s : {RedactionStrength::light, RedactionStrength::strong}) {
    const auto found = images.find(s);
    if (found != images.end() && found->second) return found->second;
  }
  return nullptr;
}

void drawRedaction(QPainter& painter, const RedactionImagePtr& image,
                   const std::map<RedactionStrength, RedactionImagePtr>& images, RedactionStrength strength,
                   const QRectF& rect) {
  RedactionImagePtr chosen = strength == RedactionStrength::medium ? image : nullptr;
  if (strength != RedactionStrength::medium) {
    const auto found = images.find(strength);
    if (found != images.end()) chosen = found->second;
  }
  if (!chosen) chosen = fallbackImage(image, images);
  // Without a prepared image the area turns grey: it is never drawn unredacted.
  if (chosen) chosen->draw(painter, rect);
  else fillRectWithGrey(painter, rect);
}

void draw(QPainter& painter, const std::vector<AnnotationItem>& items, const RenderAssets& assets,
          const QRectF& canvas, double scale) {
  std::vector<const AnnotationItem*> spotlights;
  for (const auto& item : items) {
    const QRectF r = item.rect();
    if (item.tool == AnnotationTool::spotlight && r.width() > 1 && r.height() > 1) spotlights.push_back(&item);
  }
  drawSpotlights(painter, spotlights, canvas);
  for (const auto& item : items) {
    if (item.tool == AnnotationTool::spotlight || item.tool == AnnotationTool::step) continue;
    draw(painter, item, assets, canvas, scale);
    // A redaction stands for the picture's own pixels: outside the spotlights it is dimmed as they are.
    if (spotlights.empty() || (item.tool != AnnotationTool::mosaic && item.tool != AnnotationTool::blur)) continue;
    if (const auto area = redactionArea(item)) {
      painter.save();
      painter.setClipPath(*area, Qt::IntersectClip);
      drawSpotlights(painter, spotlights, canvas);
      painter.restore();
    }
  }
  for (const auto& item : items)
    if (item.tool == AnnotationTool::step) draw(painter, item, assets, canvas, scale);
}

void draw(QPainter& painter, const AnnotationItem& item, const RenderAssets& assets, const QRectF& canvas,
          double scale) {
  switch (item.tool) {
    case AnnotationTool::rectangle:
    case AnnotationTool::ellipse: drawShape(painter, item); break;
    case AnnotationTool::arrow: drawArrow(painter, item); break;
    case AnnotationTool::line: drawLine(painter, item); break;
    case AnnotationTool::brush: drawBrush(painter, item); break;
    case AnnotationTool::highlighter: drawHighlighter(painter, item); break;
    case AnnotationTool::mosaic: drawMosaic(painter, item, assets, canvas); break;
    case AnnotationTool::blur: drawBlur(painter, item, assets, canvas); break;
    case AnnotationTool::spotlight: draw(painter, std::vector<AnnotationItem>{item}, assets, canvas, 1); break;
    case AnnotationTool::image: drawImageLayer(painter, item); break;
    case AnnotationTool::text: drawText(painter, item, scale); break;
    case AnnotationTool::step: drawStep(painter, item); break;
  }
}

}  // namespace pictavo::AnnotationRenderer
