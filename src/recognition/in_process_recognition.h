#pragma once

#include "recognition/capture_recognition_result.h"
#include "recognition/recognition_error.h"
#include "recognition/recognition_tiling.h"

#include <QImage>
#include <QStringList>

namespace pictavo {

class RecognitionCancellation;

namespace CaptureRecognition {

// Recognises an image in this process: in one batch, or in tiles when the image is tall or wide.
Recognized<CaptureRecognitionResult> recognizeInProcess(const QImage& image, const QStringList& languages,
                                                        bool detectsLanguage, RecognitionCancellation& cancellation);
// A page holding `sample` (white behind it) in each piece a full-HD screenshot, or each band a terminal's lines, are
// read in, whichever are more: reading it loads every engine either uses. `sample` itself where both are read whole.
QImage warmPage(const QImage& sample);
// The pieces of an image between cuts through empty rows (pixel rows, in order), read side by side; boxes are
// grouped into blocks as `assembleBlocks` does with `verticalScale`.
Recognized<CaptureRecognitionResult> recognizePieces(const QImage& image, const std::vector<std::int64_t>& cuts,
                                                     double verticalScale, const QStringList& languages,
                                                     bool detectsLanguage, RecognitionCancellation& cancellation);
// The tiled recognition of an image whose tiling has two or more spans.
Recognized<CaptureRecognitionResult> recognizeTiles(const QImage& image, const RecognitionTiling& tiling,
                                                    const QStringList& languages, bool detectsLanguage,
                                                    RecognitionCancellation& cancellation);

}  // namespace CaptureRecognition

}  // namespace pictavo
