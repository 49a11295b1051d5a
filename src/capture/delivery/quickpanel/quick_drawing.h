#pragma once

#include "foundation/theme/theme_color.h"

#include <QImage>
#include <QRectF>

#include <optional>

class QPainter;

namespace pictavo {

// The drawing shared by the quick panel's views. Qt coordinates (y down).
namespace QuickDrawing {

struct ImagePlacement {
  QRectF drawn;
  std::optional<QRectF> fade;  // a tall capture cut at the bottom fades out there
};
// Where `image` goes in `rect`: tall captures at least `minWidthFraction` of the width, top-aligned when
// they do not fit; others fitted (or filling) and centred. None without an image or a rectangle.
std::optional<ImagePlacement> imagePlacement(QSizeF image, const QRectF& rect, bool isLong, bool fill,
                                             double minWidthFraction);
void drawImage(QPainter& painter, const std::optional<QImage>& image, const QRectF& rect, bool isLong, bool fill,
               double minWidthFraction, const Appearance& appearance);
// The "Long" pill centred on `centerX` with its bottom edge at `bottom`.
void drawLongBadge(QPainter& painter, double centerX, double bottom, double fontSize);
void drawPlayBadge(QPainter& painter, QPointF center, double diameter);
// A dark pill with white text centred in it.
void drawPill(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, double alpha = 0.8);

}  // namespace QuickDrawing
}  // namespace pictavo
