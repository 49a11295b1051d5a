#include "recognition/in_process_recognition.h"

#include "recognition/block_assembly.h"
#include "recognition/vision_guard.h"

#include <QSet>

namespace pictavo {

Recognized<CaptureRecognitionResult> CaptureRecognition::recognizeInProcess(const QImage& image,
                                                                            const QStringList& languages,
                                                                            bool detectsLanguage,
                                                                            RecognitionCancellation& cancellation) {
  const RecognitionTiling tiling(image.width(), image.height());
  if (tiling.isTiled()) return recognizeTiles(image, tiling, languages, detectsLanguage, cancellation);
  const VisionRequests requests{.text = true, .languages = languages, .detectsLanguage = detectsLanguage, .codes = true};
  auto results = VisionGuard::perform(requests, image, cancellation);
  if (!results) return std::unexpected(results.error());
  std::vector<NormalisedLine> lines;
  for (const auto& observation : results->lines) lines.push_back({observation.text, observation.box});
  CaptureRecognitionResult result;
  QSet<QString> seen;
  for (const auto& code : results->codes) {
    if (seen.contains(code.payload)) continue;
    seen.insert(code.payload);
    result.codes.push_back({code.payload, code.box});
  }
  result.blocks = assembleBlocks(lines, 1);
  return result;
}

}  // namespace pictavo
