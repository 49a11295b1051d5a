#pragma once

#include <QImage>

#include <filesystem>
#include <optional>

namespace pictavo {

// Redraws a picture into premultiplied 32-bit pixels that live in a shared mapping of an unnamed file in
// the private cache folder, so a huge capture's pixels are backed by disk rather than anonymous memory.
// Falls back to an ordinary image when the mapping cannot be made. Safe on any thread.
namespace MappedPixels {

inline constexpr unsigned long long freeSpaceMargin = 1'073'741'824;

struct Result {
  QImage image;
  bool mapped = false;
};

// Width and height default to the image's own; nothing for an empty target or when both paths fail.
std::optional<Result> redrawImage(const QImage& image, std::optional<int> width = std::nullopt,
                                  std::optional<int> height = std::nullopt,
                                  const std::optional<std::filesystem::path>& folder = std::nullopt);
// The image alone.
std::optional<QImage> redraw(const QImage& image, int width, int height);
// The mapped path alone: in `folder` (the caches folder when absent).
std::optional<QImage> mappedCopy(const QImage& image, int width, int height,
                                 const std::optional<std::filesystem::path>& folder = std::nullopt);

}  // namespace MappedPixels
}  // namespace pictavo
