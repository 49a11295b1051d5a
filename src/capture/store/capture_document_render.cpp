#include "capture/store/capture_document.h"

#include "capture/store/capture_renderers.h"
#include "capture/store/encoded_pixels.h"
#include "capture/store/image_header.h"
#include "foundation/image/image_encoder.h"
#include "foundation/image/pixel_budget.h"
#include "imagelib/bridge/banded_png.h"

#include <QColorSpace>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <thread>

namespace pictavo {
namespace {

constexpr qint64 maxEditSide = 60'000;

bool editSizeFits(qint64 w, qint64 h) {
  return w >= 2 && h >= 2 && w <= maxEditSide && h <= maxEditSide && w * h <= CaptureDocument::maxPixelCount;
}

// Pixel-exact work keeps 16 bits when the source has them, with premultiplied alpha and the source's
// RGB colour space (sRGB otherwise).
QImage editable(const QImage& image) {
  const bool deep = image.depth() > 32;
  QImage converted =
      image.convertToFormat(deep ? QImage::Format_RGBA64_Premultiplied : QImage::Format_ARGB32_Premultiplied);
  // Qt 6.4 knows RGB colour spaces only; a picture without one is taken as sRGB.
  if (!image.colorSpace().isValid()) converted.setColorSpace(QColorSpace(QColorSpace::SRgb));
  return converted;
}

std::optional<CaptureDocument::Prepared> withPng(std::optional<QImage> image) {
  if (!image || image->isNull()) return std::nullopt;
  auto png = CaptureDocument::pngData(*image);
  if (!png) return std::nullopt;
  return CaptureDocument::Prepared{std::move(*image), std::move(*png)};
}

double roundedAway(double value) { return std::round(value); }

}  // namespace

QSize CaptureDocument::basePixelSize() const {
  const auto size = ImageHeader::pngPixelSize(basePNG);
  if (!size || size->width > INT_MAX || size->height > INT_MAX) return QSize(0, 0);
  return QSize(int(size->width), int(size->height));
}

double CaptureDocument::pixelScale() const {
  const int width = basePixelSize().width();
  return width > 0 ? width / std::max(logicalSize.width(), 1.0) : 1.0;
}

bool CaptureDocument::stripsWindowShadow() const {
  return windowShadow && (!windowShadow->shown || (beautify && beautify->enabled));
}

std::optional<CaptureDocument::WindowCut> CaptureDocument::windowRect() const {
  if (!stripsWindowShadow()) return std::nullopt;
  const QRectF rect = windowShadow->window.intersected(QRectF(QPointF(0, 0), logicalSize));
  const double radius = std::max(0.0, std::min(std::min(rect.width(), rect.height()) / 2, windowShadow->radius));
  return WindowCut{rect, radius};
}

QRectF CaptureDocument::contentRect() const {
  QRectF rect(QPointF(0, 0), logicalSize);
  if (stripsWindowShadow()) {
    const QRectF window = windowShadow->window.intersected(rect);
    if (window.width() >= 2 && window.height() >= 2) rect = window;
  }
  if (crop) {
    const QRectF kept = crop->intersected(rect);
    if (kept.width() >= 2 && kept.height() >= 2) rect = kept;
  }
  return rect;
}

std::optional<BeautifyStyle> CaptureDocument::effectiveBeautify() const {
  if (!beautify || !beautify->enabled) return std::nullopt;
  if (!windowShadow) return beautify;
  BeautifyStyle style = *beautify;
  const QRectF window = windowShadow->window.intersected(QRectF(QPointF(0, 0), logicalSize));
  const double windowRadius =
      std::max(0.0, std::min(std::min(window.width(), window.height()) / 2, windowShadow->radius));
  style.cornerRadius = std::min(std::max(style.cornerRadius, windowRadius), 200.0);
  return style;
}

QSizeF CaptureDocument::contentSize() const {
  const QSizeF size = contentRect().size();
  if (beautify && beautify->enabled) return beautify->canvasSize(size);
  return size;
}

QSize CaptureDocument::outputPixelSize() const {
  const double s = pixelScale() * outputScale.value_or(1.0);
  const QSizeF size = contentSize();
  const double w = std::max(1.0, roundedAway(size.width() * s));
  const double h = std::max(1.0, roundedAway(size.height() * s));
  return QSize(int(std::min(w, double(INT_MAX))), int(std::min(h, double(INT_MAX))));
}

double CaptureDocument::outputPixelCount() const {
  const QSize base = basePixelSize();
  const QSize output = outputPixelSize();
  return std::max(double(base.width()) * base.height(), double(output.width()) * output.height());
}

std::optional<QImage> CaptureDocument::decodeBaseImage() const {
  QImage image = PixelBudget::decode(basePNG);
  if (image.isNull()) return std::nullopt;
  return image;
}

std::optional<QImage> CaptureDocument::baseImage() const {
  if (auto cached = EncodedPixels::image(id, basePNG)) return cached;
  return decodeBaseImage();
}

std::expected<QImage, CaptureError> CaptureDocument::annotatedImage() const {
  const auto unavailable = std::unexpected(CaptureError::imageUnavailable());
  const std::optional<QImage> base = baseImage();
  if (!base) return unavailable;
  const QSize pixels = basePixelSize();
  if (pixels.isEmpty()) return unavailable;
  const CaptureRenderers renderers = CaptureRenderers::current();
  if (!annotations.empty() && !renderers.drawAnnotations) return unavailable;

  QImage bitmap(pixels, QImage::Format_ARGB32_Premultiplied);
  if (bitmap.isNull()) return unavailable;
  bitmap.fill(Qt::transparent);
  bitmap.setColorSpace(base->colorSpace());
  QPainter painter(&bitmap);
  painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), *base);
  if (!annotations.empty()) {
    // Points with y up onto the bitmap's rows, which count from the top.
    const double sx = pixels.width() / logicalSize.width();
    const double sy = pixels.height() / logicalSize.height();
    painter.setTransform(QTransform(sx, 0, 0, -sy, 0, pixels.height()));
    renderers.drawAnnotations(painter, *base, annotations, id, logicalSize);
  }
  painter.end();
  return bitmap;
}

std::expected<QImage, CaptureError> CaptureDocument::renderImage() const {
  const auto unavailable = std::unexpected(CaptureError::imageUnavailable());
  auto annotated = annotatedImage();
  if (!annotated) return annotated;
  QImage image = std::move(*annotated);
  const QRectF rect = contentRect();
  const std::optional<WindowCut> cut = windowRect();

  if (crop || cut) {
    const double k = image.width() / logicalSize.width();
    const QRectF exact(rect.x() * k, (logicalSize.height() - rect.bottom()) * k, rect.width() * k, rect.height() * k);
    const int x0 = int(std::floor(exact.left())), y0 = int(std::floor(exact.top()));
    const int x1 = int(std::ceil(exact.right())), y1 = int(std::ceil(exact.bottom()));
    image = image.copy(QRect(x0, y0, x1 - x0, y1 - y0));
    if (image.isNull()) return unavailable;
  }
  if (cut) {
    auto clipped = clipWindow(image, cut->rect.translated(-rect.x(), -rect.y()), cut->radius, rect.width());
    if (!clipped) return clipped;
    image = std::move(*clipped);
  }
  if (const auto style = effectiveBeautify()) {
    const CaptureRenderers renderers = CaptureRenderers::current();
    if (!renderers.renderBeautify) return unavailable;
    auto framed = renderers.renderBeautify(image, *style, pixelScale(), rect.size());
    if (!framed) return framed;
    image = std::move(*framed);
  }
  if (!outputScale) return image;
  const QSize target = outputPixelSize();
  if (image.size() == target) return image;
  QImage scaled = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (scaled.isNull()) return unavailable;
  if (scaled.colorSpace().isValid() && scaled.colorSpace() != QColorSpace(QColorSpace::SRgb))
    scaled.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
  else
    scaled.setColorSpace(QColorSpace(QColorSpace::SRgb));
  return scaled;
}

SizedImage CaptureDocument::sizedImage(const QImage& image) const { return SizedImage{image, contentSize()}; }

std::expected<SizedImage, CaptureError> CaptureDocument::renderSizedImage() const {
  auto image = renderImage();
  if (!image) return std::unexpected(image.error());
  return sizedImage(*image);
}

bool CaptureDocument::isUnedited() const {
  return annotations.empty() && !crop && !stripsWindowShadow() && !effectiveBeautify() &&
         (!outputScale || outputPixelSize() == basePixelSize());
}

std::expected<QByteArray, CaptureError> CaptureDocument::renderPNG() const {
  auto rendered = renderImageAndPNG();
  if (!rendered) return std::unexpected(rendered.error());
  return std::move(rendered->second);
}

std::expected<std::pair<QImage, QByteArray>, CaptureError> CaptureDocument::renderImageAndPNG() const {
  if (isUnedited()) {
    // Decoded (or still cached from the encode), so a picture that cannot be read fails as its render would.
    std::optional<QImage> base = baseImage();
    if (!base || basePixelSize().isEmpty()) return std::unexpected(CaptureError::imageUnavailable());
    return std::pair{std::move(*base), basePNG};
  }
  auto image = renderImage();
  if (!image) return std::unexpected(image.error());
  auto png = pngData(*image);
  if (!png) return std::unexpected(png.error());
  return std::pair{std::move(*image), std::move(*png)};
}

std::expected<QByteArray, CaptureError> CaptureDocument::pngData(const QImage& image) {
  if (BandedPng::writes(image.format()) && !image.isNull()) {
    // The general writer's chunks (colour space, density, text) as it writes them for a picture of one pixel.
    QImage stamp(1, 1, image.format());
    stamp.fill(0);
    stamp.setColorSpace(image.colorSpace());
    stamp.setDotsPerMeterX(image.dotsPerMeterX());
    stamp.setDotsPerMeterY(image.dotsPerMeterY());
    for (const QString& key : image.textKeys()) stamp.setText(key, image.text(key));
    if (auto small = ImageEncoder::encode(stamp, ImageFormat::png, false, ImageEncoder::defaultQuality)) {
      // About a band a million pixels, on the cores there are.
      const int threads = std::clamp(int(double(image.width()) * image.height() / 1e6), 1,
                                     std::clamp(int(std::thread::hardware_concurrency()), 1, 8));
      if (auto bytes = BandedPng::encode(image, BandedPng::ancillaryChunks(*small), threads)) return std::move(*bytes);
    }
  }
  auto bytes = ImageEncoder::encode(image, ImageFormat::png, false, ImageEncoder::defaultQuality);
  if (!bytes) return std::unexpected(CaptureError::imageUnavailable());
  return std::move(*bytes);
}

std::expected<QImage, CaptureError> CaptureDocument::clipWindow(const QImage& image, const QRectF& rect,
                                                                double radius, double logicalWidth) {
  const double k = image.width() / std::max(logicalWidth, 1.0);
  const QRectF scaled(rect.x() * k, rect.y() * k, rect.width() * k, rect.height() * k);
  if (!(scaled.width() > 0) || !(scaled.height() > 0)) return std::unexpected(CaptureError::imageUnavailable());
  const QImage source = editable(image);
  QImage output(source.size(), source.format());
  if (output.isNull()) return std::unexpected(CaptureError::imageUnavailable());
  output.setColorSpace(source.colorSpace());
  output.fill(Qt::transparent);
  // y up: the rectangle's bottom edge is counted from the bitmap's last row.
  const QRectF onBitmap(scaled.x(), image.height() - scaled.bottom(), scaled.width(), scaled.height());
  const double corner = std::max(0.0, std::min(std::min(scaled.width(), scaled.height()) / 2, radius * k));
  QPainter painter(&output);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QBrush(source));
  painter.drawRoundedRect(onBitmap, corner, corner);
  painter.end();
  return output;
}

std::optional<CaptureDocument::Prepared> CaptureDocument::turnImage(const QImage& image, ImageTurn turn) {
  return withPng(ImageTurns::apply(turn, image));
}

void CaptureDocument::turned(ImageTurn turn, const QImage& image, const QByteArray& png) {
  const QSizeF old = logicalSize;
  basePNG = png;
  logicalSize = ImageTurns::turnedSize(turn, old);
  for (AnnotationItem& item : annotations) item = item.turned(turn, old);
  if (crop) crop = ImageTurns::turnedRect(turn, *crop, old);
  if (windowShadow) windowShadow->window = ImageTurns::turnedRect(turn, windowShadow->window, old);
  EncodedPixels::store(image, basePNG, id);
}

std::optional<CaptureDocument::Prepared> CaptureDocument::cropImage(const QImage& image, double logicalWidth,
                                                                    const QRectF& rect) {
  const double k = image.width() / std::max(logicalWidth, 1.0);
  const double w = roundedAway(rect.width() * k), h = roundedAway(rect.height() * k);
  if (!std::isfinite(w) || !std::isfinite(h) || !editSizeFits(qint64(w), qint64(h))) return std::nullopt;
  const int ow = int(w), oh = int(h);
  // The picture sits at (dx, dy) from the output's bottom-left corner.
  const double dx = roundedAway(-rect.x() * k), dy = roundedAway(-rect.y() * k);
  const int top = oh - int(dy) - image.height();
  return withPng(editable(image).copy(QRect(-int(dx), -top, ow, oh)));
}

void CaptureDocument::cropped(const QImage& image, const QByteArray& png, const QRectF& rect) {
  const QPointF shift(-rect.x(), -rect.y());
  basePNG = png;
  logicalSize = rect.size();
  for (AnnotationItem& item : annotations) item = item.offset(shift);
  if (crop) crop = crop->translated(shift);
  if (windowShadow) windowShadow->window = windowShadow->window.translated(shift);
  EncodedPixels::store(image, basePNG, id);
}

std::optional<CaptureDocument::Prepared> CaptureDocument::resizeImage(const QImage& image, QSizeF pixelSize) {
  const double w = roundedAway(pixelSize.width()), h = roundedAway(pixelSize.height());
  if (!std::isfinite(w) || !std::isfinite(h) || !editSizeFits(qint64(w), qint64(h))) return std::nullopt;
  return withPng(editable(image).scaled(int(w), int(h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void CaptureDocument::resized(const QImage& image, const QByteArray& png, QSizeF replaced) {
  const double fx = image.width() / std::max(replaced.width(), 1.0);
  const double fy = image.height() / std::max(replaced.height(), 1.0);
  auto scale = [fx, fy](const QRectF& r) { return QRectF(r.x() * fx, r.y() * fy, r.width() * fx, r.height() * fy); };
  basePNG = png;
  logicalSize = QSizeF(logicalSize.width() * fx, logicalSize.height() * fy);
  for (AnnotationItem& item : annotations) item = item.scaled(fx, fy);
  if (crop) crop = scale(*crop);
  if (windowShadow) {
    windowShadow->window = scale(windowShadow->window);
    windowShadow->radius = std::min(windowShadow->radius * std::min(fx, fy), 200.0);
  }
  EncodedPixels::store(image, basePNG, id);
}

}  // namespace pictavo
