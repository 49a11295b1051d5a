#pragma once

#include <QImage>

#include <filesystem>
#include <optional>

namespace pictavo::BeautifyBackgroundPicture {

// The longest side a background picture keeps.
inline constexpr int maximumSide = 2400;

// The first picture of the file, upright, decoded straight at the background's size when it is larger: a
// small file can declare billions of pixels, so it is never decoded whole. Nothing when it does not read.
std::optional<QImage> decode(const std::filesystem::path& file);

}  // namespace pictavo::BeautifyBackgroundPicture
