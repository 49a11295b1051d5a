#include "recognition/vision_text_recognizer.h"

#include "recognition/vision_guard.h"

namespace pictavo {

std::expected<std::vector<RecognizedTextLine>, QString> VisionTextRecognizer::recognize(const QImage& image,
                                                                                       const Languages& languages) {
  const VisionRequests requests{
      .text = true, .languages = languages.codes, .detectsLanguage = languages.detects, .codes = false};
  auto results = VisionGuard::perform(requests, image);
  if (!results) return std::unexpected(results.error().errorDescription());
  std::vector<RecognizedTextLine> lines;
  for (const TextObservation& observation : results->lines) {
    RecognizedTextLine line{observation.text.trimmed(), observation.box, {}};
    // A word is the union of the character boxes between spaces.
    QRectF word;
    for (const auto& box : observation.characterBoxes) {
      if (!box) {
        if (!word.isNull()) line.words.push_back(word);
        word = QRectF();
        continue;
      }
      word = word.isNull() ? *box : word.united(*box);
    }
    if (!word.isNull()) line.words.push_back(word);
    if (!line.text.isEmpty()) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace pictavo
