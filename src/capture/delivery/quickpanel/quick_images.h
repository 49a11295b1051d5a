#pragma once

#include <QImage>
#include <QSizeF>

#include <filesystem>
#include <optional>

namespace pictavo {

// The picture loaders of the quick panel. Any thread; they touch no shared state.
namespace QuickImages {

// A thumbnail of at most `maxPixelSize` on its longer side, made from the full image with its orientation
// applied; none when the file cannot be read.
std::optional<QImage> thumbnail(const std::filesystem::path& file, int maxPixelSize);

struct PointImage {
  QImage image;
  QSizeF points;  // the pixel size at the file's horizontal density (72 when it carries none)
};
std::optional<PointImage> imageInPoints(const std::filesystem::path& file);

}  // namespace QuickImages
}  // namespace pictavo
