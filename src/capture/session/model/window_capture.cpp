#include "capture/session/model/window_capture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pictavo::WindowCapture {

namespace {

constexpr int opaqueAlpha = 250;
// 1 − 1/√2: where a rounded corner of radius 1 crosses its diagonal, along each axis.
constexpr double cornerDiagonalFactor = 0.29289321881345254;

class AlphaMap {
 public:
  explicit AlphaMap(const QImage& image) : pixels_(image.convertToFormat(QImage::Format_RGBA8888_Premultiplied)) {}
  bool isValid() const { return !pixels_.isNull(); }
  bool opaque(int column, int row) const { return pixels_.constScanLine(row)[column * 4 + 3] >= opaqueAlpha; }

 private:
  QImage pixels_;
};

int cornerInset(const AlphaMap& map, int row, int column, int rowStep, int columnStep, int limit) {
  for (int i = 0; i <= limit; ++i) {
    if (map.opaque(column + i * columnStep, row + i * rowStep)) return i;
  }
  return 0;
}

int roundedSide(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

std::optional<Shape> shape(const QImage& image) {
  const int width = image.width();
  const int height = image.height();
  if (width < 3 || height < 3) return std::nullopt;
  const AlphaMap map(image);
  if (!map.isValid()) return std::nullopt;
  const int midRow = height / 2;
  const int midColumn = width / 2;

  int left = 0;
  while (left < width && !map.opaque(left, midRow)) ++left;
  if (left == width) return std::nullopt;
  int right = width - 1;
  while (!map.opaque(right, midRow)) --right;
  int top = 0;
  while (top < height && !map.opaque(midColumn, top)) ++top;
  if (top == height) return std::nullopt;
  int bottom = height - 1;
  while (!map.opaque(midColumn, bottom)) --bottom;

  const int bodyWidth = right - left + 1;
  const int bodyHeight = bottom - top + 1;
  const int limit = (std::min(bodyWidth, bodyHeight) - 1) / 2;
  const int inset = std::max({cornerInset(map, top, left, 1, 1, limit), cornerInset(map, top, right, 1, -1, limit),
                              cornerInset(map, bottom, left, -1, 1, limit),
                              cornerInset(map, bottom, right, -1, -1, limit)});
  return Shape{QRect(left, top, bodyWidth, bodyHeight), inset / cornerDiagonalFactor};
}

ShadowPlan shadowPlan(const QImage& image, QSize windowSize) {
  const auto found = shape(image);
  if (!found || found->body.width() < 1 || found->body.height() < 1) return WindowCaptureGeometry::Unknown{};
  const QSize body = found->body.size();
  if (image.width() - body.width() <= 2 && image.height() - body.height() <= 2) return WindowCaptureGeometry::Whole{};
  const int w = windowSize.width();
  const int h = windowSize.height();
  const int width = roundedSide(double(image.width()) * w / body.width());
  if (width < w) return WindowCaptureGeometry::Unknown{};
  const int height = roundedSide(double(image.height()) * h / body.height());
  if (height < h) return WindowCaptureGeometry::Unknown{};
  if (width > 1.5 * w + 400 || height > 1.5 * h + 400) return WindowCaptureGeometry::Unknown{};
  return WindowCaptureGeometry::CaptureAt{QSize(width, height)};
}

std::optional<Shape> bodyRect(const QImage& image, QSize expected) {
  auto found = shape(image);
  if (!found) return std::nullopt;
  if (std::abs(found->body.width() - expected.width()) > 2 || std::abs(found->body.height() - expected.height()) > 2) {
    return std::nullopt;
  }
  return found;
}

WindowShadow windowShadow(const Shape& shape, int imageHeight, double scale) {
  const QRect& body = shape.body;
  const double bottomGap = imageHeight - (body.y() + body.height());
  return WindowShadow{QRectF(body.x() / scale, bottomGap / scale, body.width() / scale, body.height() / scale),
                      shape.radius / scale, true};
}

std::optional<CaptureSelection> refit(const CaptureSelection& selection, const QImage& image,
                                      const std::optional<Shape>& given, double scale) {
  if (!(scale > 0)) return std::nullopt;
  const QSizeF newSize(image.width() / scale, image.height() / scale);
  QPointF offset;
  if (std::abs(newSize.width() - selection.logicalSize.width()) > 1 ||
      std::abs(newSize.height() - selection.logicalSize.height()) > 1) {
    const std::optional<Shape> found = given ? given : shape(image);
    if (found && std::abs(found->body.width() / scale - selection.logicalSize.width()) <= 2 &&
        std::abs(found->body.height() / scale - selection.logicalSize.height()) <= 2) {
      const QRect& body = found->body;
      offset = QPointF(body.x() / scale, (image.height() - (body.y() + body.height())) / scale);
    } else if (!selection.annotations.empty() || selection.cursor) {
      return std::nullopt;
    }
  }
  CaptureSelection result = selection;
  result.image = image;
  result.logicalSize = newSize;
  for (auto& item : result.annotations) item = item.offset(offset);
  if (result.cursor) result.cursor->frame.translate(offset);
  result.kind = CaptureKind::window;
  result.windowShadow = given ? std::optional(windowShadow(*given, image.height(), scale)) : std::nullopt;
  return result;
}

bool looksAsSeen(const QImage& live, const QImage& seen) {
  if (live.isNull() || live.size() != seen.size()) return false;
  const QImage a = live.convertToFormat(QImage::Format_RGB32);
  const QImage b = seen.convertToFormat(QImage::Format_RGB32);
  const qint64 allowed = qint64(a.width()) * a.height() / 200;
  qint64 differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      if (((p[x] ^ q[x]) & 0xffffff) != 0 && ++differing > allowed) return false;
    }
  }
  return true;
}

void install() { WindowCaptureGeometry::install({&bodyRect, &shadowPlan}); }

}  // namespace pictavo::WindowCapture
