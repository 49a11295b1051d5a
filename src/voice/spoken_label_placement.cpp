#include "voice/spoken_label_placement.h"

#include "foundation/theme/theme.h"

#include <QFontMetricsF>
#include <QLineF>

#include <algorithm>
#include <cmath>

namespace pictavo::SpokenLabelPlacement {
namespace {

double length(QPointF v) { return std::hypot(v.x(), v.y()); }

QRectF grown(const QRectF& r, double by) { return r.adjusted(-by, -by, by, by); }

QRectF at(QPointF origin, QSizeF size) { return QRectF(origin, size); }

bool hitsAny(const QRectF& r, const std::vector<QRectF>& obstacles) {
  return std::any_of(obstacles.begin(), obstacles.end(), [&](const QRectF& o) { return r.intersects(o); });
}

// At most one sweep per obstacle; each sweep pushes past the first obstacle still met.
QPointF pushed(QPointF origin, QSizeF size, const std::vector<QRectF>& obstacles, bool towardMinY) {
  for (std::size_t sweep = 0; sweep < obstacles.size(); ++sweep) {
    const auto hit = std::find_if(obstacles.begin(), obstacles.end(),
                                  [&](const QRectF& o) { return at(origin, size).intersects(o); });
    if (hit == obstacles.end()) break;
    origin.setY(towardMinY ? hit->top() - 2 - size.height() : hit->bottom() + 2);
  }
  return origin;
}

double lineWidthOf(const Anchor& anchor) {
  return std::visit([](const auto& a) -> double {
    if constexpr (requires { a.lineWidth; }) return a.lineWidth; else return 0.0;
  }, anchor);
}

// Three label origins around an end point P looking along u: ahead, one side, the other side.
std::vector<QPointF> endCandidates(QPointF p, QPointF u, QSizeF size, double gap, const QRectF& area) {
  const double w = size.width(), h = size.height();
  const double ahead = gap + std::abs(u.x()) * w / 2 + std::abs(u.y()) * h / 2;
  const double d = gap + std::abs(u.y()) * w / 2 + std::abs(u.x()) * h / 2;
  std::vector<QPointF> out;
  for (QPointF centre : {p + u * ahead, p + QPointF(-u.y(), u.x()) * d, p + QPointF(u.y(), -u.x()) * d}) {
    out.push_back(clampedOrigin(at(centre - QPointF(w / 2, h / 2), size), area));
  }
  return out;
}

// The first end candidate clear of the end's last stretch p -> q, pushed toward min y and clamped.
QPointF endOrigin(QPointF p, QPointF q, double lineWidth, QSizeF size, const std::vector<QRectF>& obstacles,
                  const QRectF& area) {
  const double distance = length(p - q);
  const QPointF u = distance > 0.5 ? (p - q) / distance : QPointF(-1, 0);
  const QPointF other = distance > 0.5 ? q : p;
  const auto candidates = endCandidates(p, u, size, 8 + lineWidth / 2, area);
  QPointF chosen = candidates.front();
  for (QPointF c : candidates) {
    if (!segmentIntersects(p, other, grown(at(c, size), 4 + lineWidth / 2))) {
      chosen = c;
      break;
    }
  }
  return clampedOrigin(at(pushed(chosen, size, obstacles, true), size), area);
}

QPointF lineOrigin(QPointF tail, QPointF head, std::vector<QPointF> path, std::optional<QPointF> outside,
                   double lw, std::optional<Head> arrowHead, QSizeF size, const std::vector<QRectF>& obstacles,
                   const QRectF& area) {
  const double w = size.width(), h = size.height(), gap = 8 + lw / 2;
  const double len = length(head - tail);
  const QPointF dir = len > 0.5 ? (head - tail) / len : QPointF(1, 0);
  const QPointF mid = (tail + head) / 2;
  QPointF e;
  if (outside) {
    e = dir.x() * outside->y() - dir.y() * outside->x() >= 0 ? dir : -dir;
  } else if (std::abs(dir.x()) >= 0.26) {
    e = dir.x() > 0 ? dir : -dir;
  } else {
    e = dir.y() < 0 ? dir : -dir;
  }
  struct Candidate {
    QPointF origin;
    bool minSide;
  };
  std::vector<Candidate> candidates;
  for (QPointF n : {QPointF(-e.y(), e.x()), QPointF(e.y(), -e.x())}) {
    const double sx = std::clamp(2 * n.x(), -1.0, 1.0), sy = std::clamp(2 * n.y(), -1.0, 1.0);
    const double s = sx * dir.x() * w / 2 + sy * dir.y() * h / 2;
    const double a = std::abs(dir.x()) * w / 2 + std::abs(dir.y()) * h / 2;
    double clearance = gap;
    if (arrowHead && (a + s > len / 2 - arrowHead->length || (arrowHead->atBothEnds && a - s > len / 2 - arrowHead->length))) {
      clearance = std::max(gap, arrowHead->halfWidth + 2);
    }
    const double d = clearance + std::abs(n.x()) * w / 2 + std::abs(n.y()) * h / 2;
    candidates.push_back({mid + n * d + dir * s - QPointF(w / 2, h / 2), n.y() <= 0});
  }
  for (const Candidate& c : candidates) {
    if (area.contains(at(c.origin, size)) && !hitsAny(at(c.origin, size), obstacles)) return c.origin;
  }
  for (const Candidate& c : candidates) {
    const QPointF p = pushed(c.origin, size, obstacles, c.minSide);
    if (area.contains(at(p, size)) && !hitsAny(at(p, size), obstacles)) return p;
  }
  for (const Candidate& c : candidates) {
    const QPointF p = clampedOrigin(at(pushed(c.origin, size, obstacles, c.minSide), size), area);
    if (!polylineIntersects(path, grown(at(p, size), 1 + lw / 2)) && !hitsAny(at(p, size), obstacles)) return p;
  }
  return endOrigin(path[0], path[1], lw, size, obstacles, area);
}

Head arrowHeadOf(const AnnotationItem& item, double lw) {
  if (item.arrowStyle == ArrowStyle::tapered) {
    const double cap = item.size == StrokeSize::small ? 14 : item.size == StrokeSize::medium ? 20 : 28;
    return {std::min(0.45 * length(item.endPoint - item.startPoint), cap), item.strokeOutset(), false};
  }
  const double len = lw * 3.2 + 8;
  return {len, len / 2, item.arrowStyle == ArrowStyle::double_};
}

}  // namespace

bool covers(const Anchor& anchor, const QRectF& r) {
  return std::visit([&](const auto& a) -> bool {
    using T = std::decay_t<decltype(a)>;
    if constexpr (std::is_same_v<T, Segment>) return segmentIntersects(a.start, a.end, grown(r, a.lineWidth / 2));
    if constexpr (std::is_same_v<T, StrokeEnd>) return segmentIntersects(a.point, a.previous, grown(r, a.lineWidth / 2));
    if constexpr (std::is_same_v<T, Curve>) return polylineIntersects(curvePoints(a.start, a.middle, a.end), grown(r, a.lineWidth / 2));
    if constexpr (std::is_same_v<T, Box>) return grown(a.rect, a.lineWidth / 2).intersects(r);
    if constexpr (std::is_same_v<T, Counter>) {
      return QRectF(a.center - QPointF(a.radius, a.radius), QSizeF(2 * a.radius, 2 * a.radius)).intersects(r);
    }
  }, anchor);
}

std::optional<Anchor> anchor(const AnnotationItem& item) {
  const double lw = StrokeSizes::lineWidth(item.size);
  switch (item.tool) {
    case AnnotationTool::rectangle:
    case AnnotationTool::ellipse:
      return Box{item.rect(), lw};
    case AnnotationTool::arrow:
      if (item.resolvedCurve() != 0) return Curve{item.startPoint, item.curveMidpoint(), item.endPoint, lw, arrowHeadOf(item, lw)};
      return Segment{item.startPoint, item.endPoint, lw, arrowHeadOf(item, lw)};
    case AnnotationTool::line:
      return Segment{item.startPoint, item.endPoint, lw, std::nullopt};
    case AnnotationTool::brush: {
      if (item.points.empty()) return std::nullopt;
      const QPointF last = item.points.back();
      QPointF previous = item.points.front();
      for (auto it = item.points.rbegin(); it != item.points.rend(); ++it) {
        if (length(*it - last) >= 12) {
          previous = *it;
          break;
        }
      }
      return StrokeEnd{last, previous, lw};
    }
    case AnnotationTool::step: {
      const double fontSize = StrokeSizes::fontSize(item.size);
      const double width = QFontMetricsF(Theme::digitsFont(fontSize, Theme::FontWeight::semibold)).horizontalAdvance(item.stepLabel());
      return Counter{item.startPoint, (std::max(fontSize, width) + 14) / 2};
    }
    default:
      return std::nullopt;
  }
}

Anchor applying(const Anchor& anchor, const QTransform& t) {
  const double k = t.m11();
  return std::visit([&](auto a) -> Anchor {
    using T = std::decay_t<decltype(a)>;
    auto scaleHead = [&](Head head) { return Head{head.length * k, head.halfWidth * k, head.atBothEnds}; };
    if constexpr (std::is_same_v<T, Segment>) {
      return Segment{t.map(a.start), t.map(a.end), a.lineWidth * k, a.head ? std::optional(scaleHead(*a.head)) : std::nullopt};
    } else if constexpr (std::is_same_v<T, Curve>) {
      return Curve{t.map(a.start), t.map(a.middle), t.map(a.end), a.lineWidth * k, scaleHead(a.head)};
    } else if constexpr (std::is_same_v<T, Box>) {
      return Box{t.mapRect(a.rect), a.lineWidth * k};
    } else if constexpr (std::is_same_v<T, StrokeEnd>) {
      return StrokeEnd{t.map(a.point), t.map(a.previous), a.lineWidth * k};
    } else {
      return Counter{t.map(a.center), a.radius * k};
    }
  }, anchor);
}

QRectF bounds(const Anchor& anchor) {
  return std::visit([](const auto& a) -> QRectF {
    using T = std::decay_t<decltype(a)>;
    if constexpr (std::is_same_v<T, Segment>) {
      return boundingRect({a.start, a.end}, std::max(a.lineWidth / 2, a.head ? a.head->halfWidth : 0.0));
    } else if constexpr (std::is_same_v<T, Curve>) {
      return boundingRect({a.start, a.middle, a.end}, std::max(a.lineWidth / 2, a.head.halfWidth));
    } else if constexpr (std::is_same_v<T, Box>) {
      return grown(a.rect, a.lineWidth / 2);
    } else if constexpr (std::is_same_v<T, StrokeEnd>) {
      return boundingRect({a.point, a.previous}, a.lineWidth / 2);
    } else {
      return QRectF(a.center.x() - a.radius, a.center.y() - a.radius, 2 * a.radius, 2 * a.radius);
    }
  }, anchor);
}

QPointF labelOrigin(const Anchor& anchor, QSizeF size, const std::vector<QRectF>& obstacles, const QRectF& bounds) {
  const QRectF area = bounds.adjusted(4, 4, -4, -4);
  const double w = size.width(), h = size.height();
  const double lw = lineWidthOf(anchor), gap = 8 + lw / 2;
  return std::visit([&](const auto& a) -> QPointF {
    using T = std::decay_t<decltype(a)>;
    if constexpr (std::is_same_v<T, Counter>) {
      const double right = a.center.x() + a.radius + 8;
      const QPointF origin(right + w <= area.right() ? right : a.center.x() - a.radius - 8 - w, a.center.y() - h / 2);
      return clampedOrigin(at(pushed(origin, size, obstacles, true), size), area);
    } else if constexpr (std::is_same_v<T, Box>) {
      const QPointF below = pushed(QPointF(a.rect.left(), a.rect.top() - gap - h), size, obstacles, true);
      if (below.y() >= area.top()) return clampedOrigin(at(below, size), area);
      const QPointF above = pushed(QPointF(a.rect.left(), a.rect.bottom() + gap), size, obstacles, false);
      return clampedOrigin(at(above, size), area);
    } else if constexpr (std::is_same_v<T, StrokeEnd>) {
      return endOrigin(a.point, a.previous, a.lineWidth, size, obstacles, area);
    } else if constexpr (std::is_same_v<T, Segment>) {
      return lineOrigin(a.start, a.end, {a.start, a.end}, std::nullopt, a.lineWidth, a.head, size, obstacles, area);
    } else {
      const QPointF bulge = a.middle - (a.start + a.end) / 2;
      const double bulgeLength = length(bulge);
      const std::optional<QPointF> outside = bulgeLength > 0.5 ? std::optional(bulge / bulgeLength) : std::nullopt;
      return lineOrigin(a.start + bulge, a.end + bulge, curvePoints(a.start, a.middle, a.end), outside, a.lineWidth,
                        a.head, size, obstacles, area);
    }
  }, anchor);
}

QRectF capsuleFrame(const Anchor& anchor, const std::optional<QRectF>& label, const std::vector<QRectF>& obstacles,
                    const QRectF& bounds) {
  const QSizeF size = capsuleSize;
  if (!label || label->isEmpty()) return at(labelOrigin(anchor, size, obstacles, bounds), size);
  const QRectF area = bounds.adjusted(4, 4, -4, -4);
  const QRectF& l = *label;
  const std::vector<QPointF> origins{{l.left(), l.top() - 6 - size.height()},
                                     {l.left(), l.bottom() + 6},
                                     {l.right() + 6, l.center().y() - size.height() / 2},
                                     {l.left() - 6 - size.width(), l.center().y() - size.height() / 2}};
  std::vector<QRectF> candidates;
  for (QPointF o : origins) candidates.push_back(at(clampedOrigin(at(o, size), area), size));
  for (const QRectF& c : candidates) {
    if (!c.intersects(l) && !covers(anchor, c) && !hitsAny(c, obstacles)) return c;
  }
  return candidates.front();
}

QRectF noteFrame(const Anchor& anchor, const std::optional<QRectF>& stroke, QSizeF size,
                 const std::vector<QRectF>& obstacles, const QRectF& bounds) {
  const QRectF area = bounds.adjusted(4, 4, -4, -4);
  const double w = size.width(), h = size.height();
  QRectF u = SpokenLabelPlacement::bounds(anchor);
  if (stroke) u = u.united(*stroke);
  const double x = std::min(std::max(u.left(), area.left()), area.right() - w);
  const double sideY = std::min(std::max(u.center().y() - h / 2, area.top()), area.bottom() - h);
  const std::vector<QRectF> candidates{at(labelOrigin(anchor, size, {}, bounds), size),
                                       at({x, u.top() - 8 - h}, size),
                                       at({x, u.bottom() + 8}, size),
                                       at({u.right() + 8, sideY}, size),
                                       at({u.left() - 8 - w, sideY}, size)};
  auto clearOfShape = [&](const QRectF& r) { return !covers(anchor, grown(r, 4)) && !(stroke && r.intersects(*stroke)); };
  auto fits = [&](const QRectF& r) { return area.contains(r) && clearOfShape(r); };
  for (const QRectF& c : candidates) {
    if (fits(c) && !hitsAny(c, obstacles)) return c;
  }
  for (const QRectF& c : candidates) {
    if (fits(c)) return c;
  }
  const std::vector<QRectF> corners{at({area.left(), area.top()}, size), at({area.right() - w, area.top()}, size),
                                    at({area.left(), area.bottom() - h}, size),
                                    at({area.right() - w, area.bottom() - h}, size)};
  auto farthest = [&](bool onlyClear) -> std::optional<QRectF> {
    std::optional<QRectF> best;
    double bestDistance = -1;
    for (const QRectF& c : corners) {
      if (onlyClear && !clearOfShape(c)) continue;
      const double d = length(c.center() - u.center());
      if (d > bestDistance) {
        bestDistance = d;
        best = c;
      }
    }
    return best;
  };
  if (const auto clear = farthest(true)) return *clear;
  return *farthest(false);
}

std::vector<QRectF> textBoxes(const std::vector<AnnotationItem>& items) {
  std::vector<QRectF> boxes;
  for (const AnnotationItem& item : items) {
    if (item.tool == AnnotationTool::text) boxes.push_back(at(item.startPoint, item.textBoxSize()));
  }
  return boxes;
}

QPointF clampedOrigin(const QRectF& r, const QRectF& b) {
  const double x = r.width() >= b.width() ? b.left() : std::min(std::max(r.x(), b.left()), b.right() - r.width());
  const double y = r.height() >= b.height() ? b.bottom() - r.height() : std::min(std::max(r.y(), b.top()), b.bottom() - r.height());
  return {x, y};
}

bool segmentIntersects(QPointF a, QPointF b, const QRectF& r) {
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  return t0 <= t1;
}

bool polylineIntersects(const std::vector<QPointF>& points, const QRectF& rect) {
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (segmentIntersects(points[i - 1], points[i], rect)) return true;
  }
  return false;
}

std::vector<QPointF> curvePoints(QPointF s, QPointF m, QPointF e) {
  const QPointF c = 2 * m - (s + e) / 2;
  std::vector<QPointF> points;
  for (int i = 0; i <= 16; ++i) {
    const double t = i / 16.0;
    points.push_back((1 - t) * (1 - t) * s + 2 * t * (1 - t) * c + t * t * e);
  }
  return points;
}

QRectF boundingRect(const std::vector<QPointF>& points, double outset) {
  double minX = points.front().x(), maxX = minX, minY = points.front().y(), maxY = minY;
  for (QPointF p : points) {
    minX = std::min(minX, p.x());
    maxX = std::max(maxX, p.x());
    minY = std::min(minY, p.y());
    maxY = std::max(maxY, p.y());
  }
  return QRectF(QPointF(minX, minY), QPointF(maxX, maxY)).adjusted(-outset, -outset, outset, outset);
}

}  // namespace pictavo::SpokenLabelPlacement
