#pragma once

#include "recognition/recognition_message.h"

#include <QByteArray>
#include <QImage>

#include <filesystem>
#include <optional>

namespace pictavo::RecognitionHelper {

inline constexpr qsizetype inlinePixelLimit = 16'777'216;
// What a pipe holds: a child at idle priority on a busy machine may not run for seconds, and a write larger than
// this would wait for it to read (and give up as a stall).
inline constexpr qsizetype backgroundInlinePixelLimit = 65'536;

// An image packed for a helper: its description and the image its bytes are sent from, or, when they are many,
// the pixel file they were written to and no image.
struct Request {
  RecognitionPixels pixels;
  QImage packed;

  // None when the image cannot be packed or its pixel file cannot be written. Pixels past `inlineLimit` bytes
  // travel as a file.
  static std::optional<Request> make(const QImage& image, qsizetype inlineLimit = inlinePixelLimit);
};

// "$XDG_CACHE_HOME/Orbeni/Recognition".
std::filesystem::path pixelFolder();
// A new 0600 file of the bytes in the pixel folder (swept of hour-old files once per run), or none.
std::optional<std::filesystem::path> writePixelFile(std::span<const std::byte> bytes);
// Whether `path` names a pixel file of the pixel folder (the child maps and removes nothing else).
bool isPixelFile(const std::filesystem::path& path);

void resetSweepForTesting();

}  // namespace pictavo::RecognitionHelper
