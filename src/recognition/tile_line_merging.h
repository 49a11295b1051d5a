#pragma once

#include "recognition/recognition_error.h"
#include "recognition/tile_line.h"

#include <vector>

namespace pictavo {

class RecognitionCancellation;

namespace CaptureRecognition {

// Removes the copies of a line read by two neighbouring tiles of a tall image, keeping the deeper one.
std::vector<TileLine> dedupeTileLines(const std::vector<TileLine>& lines);
// Folds the seam-window lines into the tile lines and sorts the result top to bottom, then left to right.
Recognized<std::vector<TileLine>> mergeSeamLines(std::vector<TileLine> lines, std::vector<TileLine> seamLines,
                                                 const RecognitionCancellation* cancellation);

}  // namespace CaptureRecognition

}  // namespace pictavo
