#include "annotate/smart_highlighter.h"

#include "platform/dispatch/dispatch_queue.h"

#include <algorithm>
#include <cmath>

namespace pictavo::SmartHighlighter {

namespace {

QRectF pointBox(const std::vector<QPointF>& points) {
  double minX = points.front().x(), maxX = minX, minY = points.front().y(), maxY = minY;
  for (const QPointF& p : points) {
    minX = std::min(minX, p.x());
    maxX = std::max(maxX, p.x());
    minY = std::min(minY, p.y());
    maxY = std::max(maxY, p.y());
  }
  return QRectF(minX, minY, maxX - minX, maxY - minY);
}

DispatchQueue& highlighterQueue() {
  static DispatchQueue* queue = new DispatchQueue(QStringLiteral("com.tessarine.quensor.smart-highlighter"));
  return *queue;
}

}  // namespace

bool shouldSnap(const AnnotationItem& item) {
  if (item.tool != AnnotationTool::highlighter || item.highlightHeight || item.points.size() < 2) return false;
  const QRectF b = pointBox(item.points);
  return b.width() >= 8 && b.height() <= std::max(StrokeSizes::highlighterHeight(item.size), b.width() / 3);
}

std::vector<Line> lines(const QImage& image, QSizeF size, const QRectF& r, TextRecognizer& recognizer,
                        const TextRecognizer::Languages& languages) {
  const double W = size.width(), H = size.height();
  const double vertical = std::max(r.height(), 40.0);
  const QRectF region = r.adjusted(-80, -vertical, 80, vertical).intersected(QRectF(0, 0, W, H));
  if (region.isEmpty() || image.isNull()) return {};
  const double s = image.width() / std::max(W, 1.0);
  const QRect pixels = QRectF(region.left() * s, (H - region.bottom()) * s, region.width() * s, region.height() * s)
                           .toAlignedRect()
                           .intersected(image.rect());
  if (pixels.width() < 8 || pixels.height() < 8) return {};
  const QImage crop = image.copy(pixels);
  if (crop.isNull()) return {};
  auto recognised = recognizer.recognize(crop, languages);
  if (!recognised) return {};
  const double x0 = pixels.left() / s, y0 = H - (pixels.top() + pixels.height()) / s;
  const double w0 = pixels.width() / s, h0 = pixels.height() / s;
  auto toPoints = [&](const QRectF& n) {
    return QRectF(x0 + n.left() * w0, y0 + n.top() * h0, n.width() * w0, n.height() * h0);
  };
  std::vector<Line> out;
  for (const auto& line : *recognised) {
    Line converted{toPoints(line.box), {}};
    for (const QRectF& word : line.words) converted.words.push_back(toPoints(word));
    out.push_back(std::move(converted));
  }
  return out;
}

std::optional<AnnotationItem> snapped(const AnnotationItem& item, const std::vector<Line>& lines) {
  if (!shouldSnap(item)) return std::nullopt;
  const QRectF b = pointBox(item.points);
  std::vector<double> ys;
  for (const QPointF& p : item.points) ys.push_back(p.y());
  std::sort(ys.begin(), ys.end());
  const double m = ys[ys.size() / 2];
  const Line* chosen = nullptr;
  for (const Line& line : lines) {
    const double grow = line.rect.height() / 4;
    const bool inBand = line.rect.top() - grow <= m && m <= line.rect.bottom() + grow;
    const bool overlaps = std::min(line.rect.right(), b.right()) > std::max(line.rect.left(), b.left());
    if (!inBand || !overlaps) continue;
    if (!chosen || std::abs(line.rect.center().y() - m) < std::abs(chosen->rect.center().y() - m)) chosen = &line;
  }
  if (!chosen) return std::nullopt;
  double left = INFINITY, right = -INFINITY;
  for (const QRectF& word : chosen->words) {
    const double overlap = std::max(0.0, std::min(word.right(), b.right()) - std::max(word.left(), b.left()));
    if (overlap >= word.width() / 3) {
      left = std::min(left, word.left());
      right = std::max(right, word.right());
    }
  }
  if (!std::isfinite(left)) {
    left = std::max(chosen->rect.left(), b.left());
    right = std::min(chosen->rect.right(), b.right());
  }
  if (right - left < 2) return std::nullopt;
  const double p = std::max(1.0, std::round(chosen->rect.height() * 0.12));
  AnnotationItem out = item;
  const double mid = chosen->rect.center().y();
  out.points = {QPointF(left - p, mid), QPointF(right + p, mid)};
  out.highlightHeight = chosen->rect.height() + 2 * p;
  return out;
}

void snap(const AnnotationItem& item, const QImage& image, QSizeF logicalSize,
          std::function<void(std::optional<AnnotationItem>)> completion, std::shared_ptr<TextRecognizer> recognizer) {
  if (!shouldSnap(item)) {
    completion(std::nullopt);
    return;
  }
  const QRectF around = item.bounds();
  const TextRecognizer::Languages languages = TextRecognizer::preferredLanguages();
  highlighterQueue().async([=] {
    const auto found = lines(image, logicalSize, around, *recognizer, languages);
    auto result = snapped(item, found);
    MainQueue::async([completion, result] { completion(result); });
  });
}

}  // namespace pictavo::SmartHighlighter
