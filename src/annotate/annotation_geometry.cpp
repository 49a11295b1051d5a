// Geometry of one annotation: rectangle, bounds, hit test, arrow curve, text box, move, scale and turn.

#include "annotate/annotation_text_layout.h"
#include "annotate/annotation_item.h"
#include "annotate/image_layer.h"

#include <cmath>

namespace pictavo {

namespace {

constexpr double pathSlop = 3;
constexpr double leastLineOutset = 8;
constexpr double leastHitDistance = 6;
constexpr double boxOutset = 8;
constexpr double textOutset = 5;
constexpr double stepSquare = 48;
constexpr int curveSamples = 25;
constexpr double measuringLimit = 100'000;

double taperedOutset(StrokeSize size) { return std::array{6.5, 9.5, 13.5}[rawValue(size)]; }

double headOutset(StrokeSize size) { return (StrokeSizes::lineWidth(size) * 3.2 + 8) / 2; }

QRectF grown(const QRectF& r, double by) { return r.adjusted(-by, -by, by, by); }

QRectF boundingBox(const std::vector<QPointF>& pts, double side) {
  double minX = pts.front().x(), minY = pts.front().y(), maxX = minX, maxY = minY;
  for (const QPointF& p : pts) {
    minX = std::min(minX, p.x());
    minY = std::min(minY, p.y());
    maxX = std::max(maxX, p.x());
    maxY = std::max(maxY, p.y());
  }
  return QRectF(minX, minY, maxX - minX + side, maxY - minY + side);
}

double pointOutset(const AnnotationItem& item) {
  switch (item.tool) {
    case AnnotationTool::brush: return std::array{5.0, 6.0, 8.0}[rawValue(item.size)];
    case AnnotationTool::highlighter: return item.resolvedHighlightHeight() / 2;
    default: return StrokeSizes::mosaicBrushWidth(item.size) / 2;
  }
}

// Measured text height (rounded up) at the item's measuring width, and the padding it sits in.
struct TextMetrics {
  QSizeF padding;
  double measuringWidth;
};

TextMetrics textMetrics(const AnnotationItem& item, const std::optional<double>& width) {
  const QSizeF padding = item.textInsets() * 2;
  const double measuringWidth = width ? std::max(*width - padding.width(), 1.0) : measuringLimit;
  return {padding, measuringWidth};
}

// Contains with the lower and left edges inside and the upper and right edges outside.
bool halfOpenContains(const QRectF& r, QPointF p) {
  return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

}  // namespace

QRectF AnnotationItem::rect() const {
  return QRectF(std::min(startPoint.x(), endPoint.x()), std::min(startPoint.y(), endPoint.y()),
                std::abs(endPoint.x() - startPoint.x()), std::abs(endPoint.y() - startPoint.y()));
}

double AnnotationItem::strokeOutset() const {
  if (tool != AnnotationTool::arrow) return StrokeSizes::lineWidth(size) / 2;
  if (arrowStyle == ArrowStyle::tapered) return taperedOutset(size);
  return headOutset(size);
}

double AnnotationItem::resolvedCurve() const {
  if (tool == AnnotationTool::arrow && arrowStyle == ArrowStyle::curved) return curve.value_or(0.3);
  return 0;
}

QPointF AnnotationItem::controlPoint() const {
  const QPointF d = endPoint - startPoint;
  const QPointF m = (startPoint + endPoint) / 2;
  const double c = resolvedCurve();
  return m + c * QPointF(-d.y(), d.x());
}

QPointF AnnotationItem::curveMidpoint() const { return (startPoint + 2 * controlPoint() + endPoint) / 4; }

std::vector<QPointF> AnnotationItem::curvePoints() const {
  const QPointF q = controlPoint();
  std::vector<QPointF> out;
  out.reserve(curveSamples);
  for (int k = 0; k < curveSamples; ++k) {
    const double t = k / double(curveSamples - 1);
    out.push_back((1 - t) * (1 - t) * startPoint + 2 * t * (1 - t) * q + t * t * endPoint);
  }
  return out;
}

double AnnotationItem::curveThrough(QPointF p) const {
  const QPointF d = endPoint - startPoint;
  const double len2 = d.x() * d.x() + d.y() * d.y();
  if (len2 <= 1) return 0;
  const QPointF m = (startPoint + endPoint) / 2;
  const double c = 2 * (d.x() * (p.y() - m.y()) - d.y() * (p.x() - m.x())) / len2;
  return std::clamp(c, -2.0, 2.0);
}

namespace {
std::vector<QPointF> linePath(const AnnotationItem& item) {
  if (item.resolvedCurve() != 0) return item.curvePoints();
  return {item.startPoint, item.endPoint};
}
}  // namespace

QRectF AnnotationItem::bounds() const {
  switch (tool) {
    case AnnotationTool::arrow:
    case AnnotationTool::line:
      return grown(boundingBox(linePath(*this), 0), std::max(strokeOutset() + pathSlop, leastLineOutset));
    case AnnotationTool::brush:
    case AnnotationTool::highlighter:
      if (points.empty()) return {};
      return grown(boundingBox(points, 1), pointOutset(*this));
    case AnnotationTool::mosaic:
      if (mosaicShape == MosaicShape::brush) {
        if (points.empty()) return {};
        return grown(boundingBox(points, 1), pointOutset(*this));
      }
      return grown(rect(), boxOutset);
    case AnnotationTool::text:
      return grown(QRectF(startPoint, textBoxSize()), textOutset);
    case AnnotationTool::step:
      return QRectF(startPoint.x() - stepSquare / 2, startPoint.y() - stepSquare / 2, stepSquare, stepSquare);
    default:
      return grown(rect(), boxOutset);
  }
}

bool AnnotationItem::contains(QPointF p) const {
  if (tool == AnnotationTool::arrow || tool == AnnotationTool::line) {
    const auto path = linePath(*this);
    const double limit = std::max(strokeOutset() + pathSlop, leastHitDistance);
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
      const QPointF a = path[i], d = path[i + 1] - a;
      const double len2 = d.x() * d.x() + d.y() * d.y();
      const double t = len2 == 0 ? 0 : std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0);
      const QPointF nearest = a + t * d;
      if (std::hypot(p.x() - nearest.x(), p.y() - nearest.y()) <= limit) return true;
    }
    return false;
  }
  const QRectF b = bounds();
  if (b.isNull()) return false;
  return halfOpenContains(b, p);
}

QSizeF AnnotationItem::textBoxSize() const {
  const auto metrics = textMetrics(*this, textWidth);
  const QSizeF measured = AnnotationTextLayout::measure(text, font(), metrics.measuringWidth);
  const double width = textWidth ? *textWidth : metrics.padding.width() + std::ceil(measured.width());
  return {width, metrics.padding.height() + std::ceil(measured.height())};
}

AnnotationItem AnnotationItem::offset(QPointF v) const {
  AnnotationItem moved = *this;
  moved.startPoint += v;
  moved.endPoint += v;
  for (QPointF& p : moved.points) p += v;
  return moved;
}

AnnotationItem AnnotationItem::scaled(double sx, double sy) const {
  AnnotationItem out = *this;
  auto scale = [&](QPointF p) { return QPointF(p.x() * sx, p.y() * sy); };
  out.endPoint = scale(endPoint);
  for (QPointF& p : out.points) p = scale(p);
  if (tool != AnnotationTool::text) {
    out.startPoint = scale(startPoint);
  } else {
    // The box keeps its top edge while the text re-wraps at the new width.
    const auto before = textMetrics(*this, textWidth);
    const double h0 = std::ceil(AnnotationTextLayout::measure(text, font(), before.measuringWidth).height());
    const double oldTop = startPoint.y() + before.padding.height() + h0;
    if (textWidth) out.textWidth = std::max(*textWidth * sx, minimumTextWidth);
    const auto after = textMetrics(out, out.textWidth);
    const double h1 = std::ceil(AnnotationTextLayout::measure(text, font(), after.measuringWidth).height());
    out.startPoint = QPointF(startPoint.x() * sx, oldTop * sy - (after.padding.height() + h1));
  }
  if (highlightHeight) out.highlightHeight = std::clamp(*highlightHeight * sy, 1.0, 100'000.0);
  return out;
}

AnnotationItem AnnotationItem::turned(ImageTurn turn, QSizeF sizeBefore) const {
  AnnotationItem out = *this;
  if (tool == AnnotationTool::text) {
    const QRectF box(startPoint, textBoxSize());
    out = offset(ImageTurns::turnedPoint(turn, box.center(), sizeBefore) - box.center());
  } else {
    out.startPoint = ImageTurns::turnedPoint(turn, startPoint, sizeBefore);
    out.endPoint = ImageTurns::turnedPoint(turn, endPoint, sizeBefore);
    for (QPointF& p : out.points) p = ImageTurns::turnedPoint(turn, p, sizeBefore);
  }
  if (ImageTurns::isFlip(turn) && out.curve) out.curve = -*out.curve;
  if (out.image) {
    // A fresh id makes caches keyed by it forget the old picture.
    if (auto turnedBytes = ImageLayer::turnedData(*out.image, turn)) {
      out.image = *turnedBytes;
      out.id = QUuid::createUuid();
    }
  }
  return out;
}

}  // namespace pictavo
