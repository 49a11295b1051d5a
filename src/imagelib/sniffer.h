#pragma once

#include "imagelib/library_error.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace pictavo::imagelib {

// The kind of an input as the library sees it; the numbers are also c_convert's target formats.
enum class ImageKind : std::uint32_t { jpeg = 0, png = 1, gif = 2, webp = 3, tiff = 4, other = 5 };

// The MIME type of the first signature that matches the leading bytes, or nothing.
std::optional<std::string_view> sniffMimeType(ByteView head);
// The same for the head of a file; nothing when the file cannot be opened or read.
std::optional<std::string_view> sniffFileMimeType(const std::filesystem::path& path);

ImageKind kindOfMimeType(std::optional<std::string_view> mime);
inline ImageKind sniffKind(ByteView bytes) { return kindOfMimeType(sniffMimeType(bytes)); }

}  // namespace pictavo::imagelib
