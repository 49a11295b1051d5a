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
// The tiled recognition of an image whose tiling has two or more spans.
Recognized<CaptureRecognitionResult> recognizeTiles(const QImage& image, const RecognitionTiling& tiling,
                                                    const QStringList& languages, bool detectsLanguage,
                                                    RecognitionCancellation& cancellation);

}  // namespace CaptureRecognition

}  // namespace pictavo
