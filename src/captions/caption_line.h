#pragma once

// The values a captions document is made of: recognised words and the caption lines shown over the video.
// Times are seconds of the recording's movie file (source time).

#include "speech/speech_words.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace pictavo {

// A document's words are the words the recogniser heard.
using CaptionWord = SpeechWord;

// Indices of a document's words, half-open: [lower, upper).
struct CaptionWordRange {
  int lower = 0;
  int upper = 0;

  bool isEmpty() const { return upper <= lower; }
  bool operator==(const CaptionWordRange&) const = default;
};

struct CaptionLine {
  double start = 0;
  double end = 0;  // exclusive
  QStringList rows{};  // top to bottom, at least one
  std::optional<CaptionWordRange> words{};  // none once edited by hand

  bool operator==(const CaptionLine&) const = default;

  // The rows as one text, joined as words are.
  QString text() const;
};

// Lines as the views keep them: one copy, shared by the views of one version of the captions. None: no captions.
using SharedCaptionLines = std::shared_ptr<const std::vector<CaptionLine>>;

// The line shown at a time among lines sorted by start: the last one starting at or before it, while it lasts.
std::optional<int> captionLineIndex(std::span<const CaptionLine> lines, double time);

}  // namespace pictavo
