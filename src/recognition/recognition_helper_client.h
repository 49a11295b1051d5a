#pragma once

#include "recognition/capture_recognition_result.h"
#include "recognition/recognition_helper_child.h"
#include "recognition/recognition_error.h"

#include <QImage>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pictavo {

class RecognitionCancellation;

namespace RecognitionHelper {

// Recognises an image in a helper child. None when no child can serve it (the caller then recognises in
// its own process); otherwise the result or why there is none.
std::optional<Recognized<CaptureRecognitionResult>> recognize(const QImage& image, const QStringList& languages,
                                                              bool detectsLanguage,
                                                              RecognitionCancellation& cancellation,
                                                              HelperPriority priority = HelperPriority::user);
// Helpers stalled more than once since the last success.
bool isStalling();
// From now on a cancelled reading ends its helper at once instead of waiting for the helper to answer the
// cancel: the application is ending, and a helper at idle priority on a busy machine may take long to answer.
void endCancelledReadingsAtOnce();

std::uint64_t lastIDForTesting();
// Replaces the stall wait (seconds) in tests; none restores the sized wait.
void setStallWaitForTesting(std::optional<double> seconds);
void resetClientForTesting();

}  // namespace RecognitionHelper

}  // namespace pictavo
