#pragma once

#include "annotate/annotation_item.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <optional>
#include <variant>
#include <vector>

namespace pictavo::SpokenLabelPlacement {

// Where spoken labels, the capsule, notes and the tip go beside a shape. Pure geometry in one space per call:
// annotation space (y up) for labels, the overlay view's space for the rest.

struct Head {
  double length = 0;
  double halfWidth = 0;
  bool atBothEnds = false;
  bool operator==(const Head&) const = default;
};

struct Segment {
  QPointF start, end;
  double lineWidth = 0;
  std::optional<Head> head;
  bool operator==(const Segment&) const = default;
};
struct Curve {
  QPointF start, middle, end;
  double lineWidth = 0;
  Head head;
  bool operator==(const Curve&) const = default;
};
struct Box {
  QRectF rect;
  double lineWidth = 0;
  bool operator==(const Box&) const = default;
};
struct StrokeEnd {
  QPointF point, previous;
  double lineWidth = 0;
  bool operator==(const StrokeEnd&) const = default;
};
struct Counter {
  QPointF center;
  double radius = 0;
  bool operator==(const Counter&) const = default;
};

using Anchor = std::variant<Segment, Curve, Box, StrokeEnd, Counter>;

// None for annotations that take no label.
std::optional<Anchor> anchor(const AnnotationItem& item);
// Through a scale-and-translate transform; lengths scale by its horizontal factor.
Anchor applying(const Anchor& anchor, const QTransform& transform);
QRectF bounds(const Anchor& anchor);

QPointF labelOrigin(const Anchor& anchor, QSizeF size, const std::vector<QRectF>& obstacles, const QRectF& bounds);
QRectF capsuleFrame(const Anchor& anchor, const std::optional<QRectF>& label, const std::vector<QRectF>& obstacles,
                    const QRectF& bounds);
QRectF noteFrame(const Anchor& anchor, const std::optional<QRectF>& stroke, QSizeF size,
                 const std::vector<QRectF>& obstacles, const QRectF& bounds);

inline constexpr QSizeF capsuleSize{104, 30};

// Whether a rectangle covers the drawn shape itself (the head of an arrow aside).
bool covers(const Anchor& anchor, const QRectF& rect);

std::vector<QRectF> textBoxes(const std::vector<AnnotationItem>& items);
QPointF clampedOrigin(const QRectF& rect, const QRectF& bounds);
bool segmentIntersects(QPointF a, QPointF b, const QRectF& rect);
bool polylineIntersects(const std::vector<QPointF>& points, const QRectF& rect);
std::vector<QPointF> curvePoints(QPointF start, QPointF middle, QPointF end);
QRectF boundingRect(const std::vector<QPointF>& points, double outset);

}  // namespace pictavo::SpokenLabelPlacement
