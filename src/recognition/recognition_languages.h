#pragma once

#include <QStringList>

namespace pictavo {

// The language choice of one recognition: codes in priority order ("en-US", "zh-Hans") and whether the
// recogniser detects the language by itself.
struct RecognitionLanguages {
  QStringList codes;
  bool detects = false;

  RecognitionLanguages() = default;
  explicit RecognitionLanguages(QStringList codes, bool detects = false)
      : codes(std::move(codes)), detects(detects) {}

  // Every supported code, those matching the preferred identifiers first, with detection on.
  static RecognitionLanguages automatic(const QStringList& preferred, const QStringList& supported);
  // The same with the user's preferred languages and the recogniser's supported list.
  static RecognitionLanguages automatic();

  bool operator==(const RecognitionLanguages&) const = default;
};

namespace CaptureRecognition {

inline const QStringList fallbackLanguages = {QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant"),
                                             QStringLiteral("en-US"), QStringLiteral("ja-JP")};
// The recogniser's languages, computed once per process (the fallback list when it reports none).
QStringList supportedLanguages();
// Computes the supported list on a background thread and returns at once.
void warmUp();

}  // namespace CaptureRecognition

}  // namespace pictavo
