#pragma once

#include "recognition/recognition_tiling.h"
#include "recognition/tile_line.h"
#include "recognition/vision_engine.h"

#include <optional>
#include <vector>

namespace pictavo::CaptureRecognition {

// Keeps the characters of a wide-image line whose middles lie in its tile's own band; none when nothing
// readable is left. The observation's boxes are normalised to the tile crop.
std::optional<TileLine> clipLine(const TextObservation& observation, std::size_t tile, const QRectF& tileRect,
                                 const RecognitionTiling& tiling);
// Joins the pieces of one line cut by tile boundaries, deciding whether a space belongs at each join.
std::vector<TileLine> joinCutLines(const std::vector<TileLine>& lines);
// A box normalised to a crop (bottom-left origin) as pixels of the whole image (top-left origin).
QRectF pixelRect(const QRectF& box, const QRectF& crop);

}  // namespace pictavo::CaptureRecognition
