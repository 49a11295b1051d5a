#pragma once

#include <QString>

namespace pictavo {

// The errors of caption making, each with the sentence the user sees.
struct CaptionError {
  enum class Kind {
    unsupportedLanguage,  // text: the locale identifier
    failed,               // text: the message, shown unchanged
    noRecording,
    noMicrophone,
    permissionDenied,
    unavailable,
    modelUnavailable,
  };

  Kind kind = Kind::failed;
  QString text;

  static CaptionError unsupportedLanguage(const QString& identifier) { return {Kind::unsupportedLanguage, identifier}; }
  static CaptionError failed(const QString& message) { return {Kind::failed, message}; }

  bool operator==(const CaptionError& other) const = default;
  QString message() const;
};

// A language's name in the interface language (BCP-47 identifier in), or the identifier when none is known.
QString captionLanguageName(const QString& identifier);

}  // namespace pictavo
