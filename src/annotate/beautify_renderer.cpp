#include "annotate/beautify_renderer.h"

#include "annotate/redaction_assets.h"
#include "annotate/soft_shadow.h"
#include "foundation/image/pixel_budget.h"

#include <QCache>
#include <QColorSpace>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>
#include <mutex>

namespace pictavo::BeautifyRenderer {

namespace {

struct BackdropCache {
  std::mutex mutex;
  QCache<QByteArray, QImage> images{4};
};

BackdropCache& backdropCache() {
  static BackdropCache cache;
  return cache;
}

std::optional<QImage> decodedBackdrop(const QByteArray& bytes) {
  auto& cache = backdropCache();
  {
    std::lock_guard lock(cache.mutex);
    if (QImage* found = cache.images.object(bytes)) return *found;
  }
  const QImage decoded = PixelBudget::decode(bytes);
  if (decoded.isNull()) return std::nullopt;
  std::lock_guard lock(cache.mutex);
  cache.images.insert(bytes, new QImage(decoded));
  return decoded;
}

double plateRadius(const BeautifyStyle& style, QSizeF size) {
  return std::max(0.0, std::min(std::min(size.width(), size.height()) * 0.5, style.cornerRadius));
}

QPainterPath roundedPath(const QRectF& rect, double radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

void drawShadowPlate(QPainter& painter, const BeautifyStyle& style, const QRectF& rect, double k) {
  const double s = style.shadow;
  if (!(s > 0)) return;
  const QPainterPath plate = roundedPath(rect, plateRadius(style, rect.size()));
  drawSoftShadow(painter, plate, QColor::fromRgbF(0, 0, 0, float(std::clamp(0.65 * s, 0.0, 1.0))),
                 (10 * s + 4) * k, (34 * s + 10) * k);
  painter.fillPath(plate, style.backgroundColor().toQColor());
}

}  // namespace

QSizeF canvasSize(const BeautifyStyle& style, QSizeF imageSize) { return style.canvasSize(imageSize); }

QRectF imageRect(const BeautifyStyle& style, QSizeF size, QSizeF canvas) {
  const double p = style.padding;
  const int column = style.alignment % 3;
  const int row = style.alignment / 3;
  const double x = std::floor((canvas.width() - size.width() - 2 * p) * column * 0.5 + p);
  const double y = canvas.height() - std::floor((canvas.height() - size.height() - 2 * p) * row * 0.5 + p) - size.height();
  return QRectF(x, y, size.width(), size.height());
}

bool drawsPicture(const BeautifyStyle& style) { return !style.image || decodedBackdrop(*style.image).has_value(); }

void drawBackground(QPainter& painter, const BeautifyStyle& style, const QRectF& rect) {
  if (style.image) {
    if (auto picture = decodedBackdrop(*style.image)) {
      painter.save();
      painter.setClipRect(rect, Qt::IntersectClip);
      painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
      const double f = std::max(rect.width() / picture->width(), rect.height() / picture->height());
      const QSizeF drawn(picture->width() * f, picture->height() * f);
      drawImageUpright(painter, QRectF(rect.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), *picture);
      painter.restore();
      return;
    }
  }
  if (style.wallpaper) {
    BeautifyWallpapers::draw(*style.wallpaper, painter, rect);
    return;
  }
  const QColor background = style.backgroundColor().toQColor();
  if (style.gradientEnd) {
    if (auto end = RgbaColor::fromColorCode(*style.gradientEnd)) {
      QLinearGradient gradient(QPointF(rect.left(), rect.bottom()), QPointF(rect.right(), rect.top()));
      gradient.setColorAt(0, background);
      gradient.setColorAt(1, end->toQColor());
      painter.fillRect(rect, gradient);
      return;
    }
  }
  painter.fillRect(rect, background);
}

void drawPreview(QPainter& painter, const BeautifyStyle& style, const QRectF& backdrop, const QRectF& imageRect,
                 double scale) {
  drawBackground(painter, style, backdrop);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  drawShadowPlate(painter, style, imageRect, scale);
  painter.restore();
}

std::expected<QImage, AnnotateError> render(const QImage& image, const BeautifyStyle& style,
                                            std::optional<double> scale, QSizeF logicalSize) {
  const double d = scale ? *scale : image.width() / std::max(logicalSize.width(), 1.0);
  const QSizeF canvas = canvasSize(style, logicalSize);
  const double pw = std::round(d * canvas.width()), ph = std::round(d * canvas.height());
  if (!(pw > 0 && ph > 0) || pw * ph > maximumOutputPixels || image.isNull())
    return std::unexpected(AnnotateError::imageUnavailable());
  QImage output(int(pw), int(ph), QImage::Format_ARGB32_Premultiplied);
  if (output.isNull()) return std::unexpected(AnnotateError::imageUnavailable());
  output.setColorSpace(QColorSpace::SRgb);
  output.fill(Qt::transparent);
  QPainter painter(&output);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(0, ph);
  painter.scale(d, -d);
  drawBackground(painter, style, QRectF(QPointF(0, 0), canvas));
  const QRectF rect = imageRect(style, logicalSize, canvas);
  drawShadowPlate(painter, style, rect, d);
  painter.save();
  painter.setClipPath(roundedPath(rect, plateRadius(style, rect.size())), Qt::IntersectClip);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  drawImageUpright(painter, rect, image);
  painter.restore();
  painter.end();
  return output;
}

std::optional<QRectF> autoBalance(const QImage& image, std::optional<QRectF> crop,
                                  const std::vector<QRectF>& annotationRects, QSizeF logicalSize) {
  const double W = logicalSize.width(), H = logicalSize.height();
  const QRectF whole(0, 0, W, H);
  const QRectF r = (crop ? *crop : whole).intersected(whole);
  if (r.width() < 8 || r.height() < 8 || image.isNull()) return std::nullopt;
  const double s = image.width() / std::max(W, 1.0);
  const QRect pixels = QRectF(r.left() * s, (H - r.bottom()) * s, r.width() * s, r.height() * s).toAlignedRect();
  const QImage cut = image.copy(pixels);
  if (cut.isNull() || cut.width() < 1 || cut.height() < 1) return std::nullopt;
  const double k = std::min(800.0 / std::max(cut.width(), cut.height()), 1.0);
  const int sw = std::max(int(std::floor(cut.width() * k)), 2), sh = std::max(int(std::floor(cut.height() * k)), 2);
  const QImage sample = cut.scaled(sw, sh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  if (sample.isNull()) return std::nullopt;
  auto px = [&](int x, int y) { return sample.constScanLine(y) + x * 4; };

  std::vector<const uchar*> border;
  border.reserve(std::size_t(2 * sw + 2 * sh));
  for (int x = 0; x < sw; ++x) border.push_back(px(x, 0)), border.push_back(px(x, sh - 1));
  for (int y = 0; y < sh; ++y) border.push_back(px(0, y)), border.push_back(px(sw - 1, y));
  std::vector<int> counts(4096, 0);
  auto bucket = [](const uchar* p) { return (p[0] / 16) * 256 + (p[1] / 16) * 16 + p[2] / 16; };
  for (const uchar* p : border) ++counts[bucket(p)];
  const int best = int(std::max_element(counts.begin(), counts.end()) - counts.begin());
  const int count = counts[best];
  if (count * 10 < int(border.size()) * 6) return std::nullopt;
  long sums[3] = {0, 0, 0};
  for (const uchar* p : border)
    if (bucket(p) == best)
      for (int c = 0; c < 3; ++c) sums[c] += p[c];
  const int ref[3] = {int(sums[0] / count), int(sums[1] / count), int(sums[2] / count)};

  int x0 = sw, x1 = -1, y0 = sh, y1 = -1;
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      const uchar* p = px(x, y);
      const int diff = std::max({std::abs(p[0] - ref[0]), std::abs(p[1] - ref[1]), std::abs(p[2] - ref[2])});
      if (diff >= 25) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  if (x1 < 0) return std::nullopt;

  const double u = r.width() / sw, v = r.height() / sh;
  QRectF c(r.left() + (x0 - 1) * u, r.bottom() - (y1 + 2) * v, (x1 - x0 + 3) * u, (y1 - y0 + 3) * v);
  c = c.intersected(r);
  for (const QRectF& a : annotationRects) {
    const QRectF inside = a.intersected(r);
    if (!inside.isEmpty()) c = c.isEmpty() ? inside : c.united(inside);
  }
  const double m = std::min({c.left() - r.left(), r.right() - c.right(), c.top() - r.top(), r.bottom() - c.bottom()});
  if (m >= 0) c.adjust(-m, -m, m, m);
  c = c.intersected(r);
  c = QRectF(c.toAlignedRect()).intersected(whole);
  if (c.width() < 2 || c.height() < 2) return std::nullopt;
  return c;
}

}  // namespace pictavo::BeautifyRenderer
