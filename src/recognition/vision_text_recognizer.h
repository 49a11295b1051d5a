#pragma once

#include "annotate/text_recognizer.h"

namespace pictavo {

// The smart highlighter's recogniser: the text request under the recognition watchdog, lines with word boxes.
class VisionTextRecognizer final : public TextRecognizer {
 public:
  std::expected<std::vector<RecognizedTextLine>, QString> recognize(const QImage& image,
                                                                     const Languages& languages) override;
};

}  // namespace pictavo
