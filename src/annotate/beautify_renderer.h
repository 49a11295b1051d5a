#pragma once

#include "annotate/annotate_error.h"
#include "annotate/beautify_style.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <expected>
#include <optional>
#include <vector>

class QPainter;

namespace pictavo {

// Frames an image by a beautify style. Geometry is in points, y up; the painter maps that space.
namespace BeautifyRenderer {

inline constexpr double maximumOutputPixels = 150'000'000;

QSizeF canvasSize(const BeautifyStyle& style, QSizeF imageSize);
QRectF imageRect(const BeautifyStyle& style, QSizeF imageSize, QSizeF canvasSize);
// Picture, else wallpaper, else gradient, else the background colour; white when nothing parses.
void drawBackground(QPainter& painter, const BeautifyStyle& style, const QRectF& rect);
// False when the style holds a picture drawBackground leaves out: damaged, or past the pixel budget.
bool drawsPicture(const BeautifyStyle& style);
// The backdrop and, with a shadow, the plate that casts it; `scale` is the view's zoom (window units per point).
void drawPreview(QPainter& painter, const BeautifyStyle& style, const QRectF& backdrop, const QRectF& imageRect,
                 double scale);
// A new sRGB bitmap of the framed capture; `scale` is pixels per point (the image's own when absent).
std::expected<QImage, AnnotateError> render(const QImage& image, const BeautifyStyle& style,
                                            std::optional<double> scale, QSizeF logicalSize);
// A crop that gives the content the same margin on every side, or nothing.
std::optional<QRectF> autoBalance(const QImage& image, std::optional<QRectF> crop,
                                  const std::vector<QRectF>& annotationRects, QSizeF logicalSize);

}  // namespace BeautifyRenderer
}  // namespace pictavo
