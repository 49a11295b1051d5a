#pragma once

#include "annotate/image_turn.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QSizeF>

#include <filesystem>
#include <optional>
#include <vector>

class QMimeData;

namespace pictavo {

struct AnnotationItem;

// Inserted pictures of image annotations.
namespace ImageLayer {

inline constexpr qsizetype maximumBytes = 67'108'864;
inline constexpr int maximumSide = 8000;
inline constexpr int maximumFiles = 8;
inline constexpr double minimumLayerSide = 4;

// The decoded picture of an image item, from a process-wide cache of one entry per item id that is used only
// for the very bytes it was decoded from (a changed picture of the same length is decoded again); nothing
// when the item has no bytes or they do not decode.
std::optional<QImage> image(const AnnotationItem& item);
// Pixel size of PNG bytes read from the header alone; nothing for non-PNG data, more than `maximumBytes`,
// or a side outside 1...8000.
std::optional<QSize> pixelSize(const QByteArray& bytes);
// The picture turned and encoded again as PNG; nothing when any step fails.
std::optional<QByteArray> turnedData(const QByteArray& bytes, ImageTurn turn);

// Picture data of any readable format made fit for a layer: unchanged when it already is an upright PNG of at
// most 8000 pixels a side, else decoded upright and scaled to that bound (the size comes from the header, so a
// small file describing billions of pixels is refused, never decoded whole) and encoded as PNG.
std::optional<QByteArray> normalized(const QByteArray& bytes);
// A file of at most `maximumBytes`, read with a bounded plain read (a mapping would die if it shrank) and
// normalised.
std::optional<QByteArray> readFile(const std::filesystem::path& file);
// Whether clipboard or drag data names image files or carries PNG or TIFF data.
bool canRead(const QMimeData& data);
// The normalised pictures: those of the first eight image files when there are files (even when all fail),
// else the PNG data, else the TIFF data.
std::vector<QByteArray> read(const QMimeData& data);
// A new layer centred on `center`, at its natural size in points (pixels over `pixelScale`), scaled down to
// fit `bound`, each side whole and at least 4; nothing when the data is not a valid layer picture.
std::optional<AnnotationItem> makeItem(const QByteArray& data, double pixelScale, QSizeF bound, QPointF center);

}  // namespace ImageLayer
}  // namespace pictavo
