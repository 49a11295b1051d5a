#pragma once

#include "annotate/annotation_item.h"
#include "annotate/text_recognizer.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pictavo {

// Straightens a highlighter stroke drawn roughly over a line of text onto that line.
namespace SmartHighlighter {

struct Line {
  QRectF rect;               // logical points, y up
  std::vector<QRectF> words;
  bool operator==(const Line&) const = default;
};

bool shouldSnap(const AnnotationItem& item);
// Recognises the text around `around` (logical points); empty when nothing could be recognised.
std::vector<Line> lines(const QImage& image, QSizeF logicalSize, const QRectF& around, TextRecognizer& recognizer,
                        const TextRecognizer::Languages& languages = {});
std::optional<AnnotationItem> snapped(const AnnotationItem& item, const std::vector<Line>& lines);
// Main thread. The completion runs exactly once on the main thread: at once with nothing when the stroke
// does not qualify, otherwise after recognition on the highlighter's own queue, in the preferred languages.
void snap(const AnnotationItem& item, const QImage& image, QSizeF logicalSize,
          std::function<void(std::optional<AnnotationItem>)> completion,
          std::shared_ptr<TextRecognizer> recognizer = TextRecognizer::shared());

}  // namespace SmartHighlighter
}  // namespace pictavo
