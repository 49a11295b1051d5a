#pragma once

#include "recognition/capture_recognition_result.h"

#include <vector>

namespace pictavo::CaptureRecognition {

// A recognised line with its box normalised to the whole image (origin bottom-left).
struct NormalisedLine {
  QString text;
  QRectF box;
};

// Groups lines into paragraph-like blocks in reading order. `verticalScale` is the image height over the
// tile length for a tall tiled image, else 1.
std::vector<RecognizedBlock> assembleBlocks(const std::vector<NormalisedLine>& lines, double verticalScale);

}  // namespace pictavo::CaptureRecognition
