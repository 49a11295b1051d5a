#pragma once

#include <QImage>
#include <QList>
#include <QRectF>

#include <optional>

namespace pictavo {

// Capturing the last area again: which screen holds it now, and its pixels in that screen's grab.
// Global points with y up, as stored.
namespace PreviousArea {

struct Located {
  QRectF screen;
  QRectF area;  // the part of the stored area on that screen
};

// The screen holding the largest part of `area` (the earlier one on a tie); none when that part is under
// 10 × 10 points.
std::optional<Located> locate(const QRectF& area, const QList<QRectF>& screens);

// `area` cut from `image`, the grab of the screen at `screen`, widened outwards to whole pixels.
std::optional<QImage> crop(const QImage& image, const QRectF& screen, const QRectF& area);

}  // namespace PreviousArea
}  // namespace pictavo
