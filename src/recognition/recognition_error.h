#pragma once

#include "foundation/errors/platform_error.h"

#include <QString>

#include <expected>
#include <optional>

namespace pictavo {

// Why a recognition gave no result. `cancelled` stands for the cancellation error and is never shown;
// `imageUnavailable` is the capture store's "The image couldn't be read or rendered."
struct RecognitionError {
  enum class Kind { failed, stalled, notResponding, cancelled, imageUnavailable };

  Kind kind = Kind::failed;
  QString text;  // the payload of `failed`

  static RecognitionError failed(QString text) { return {Kind::failed, std::move(text)}; }
  static RecognitionError stalled() { return {Kind::stalled, {}}; }
  static RecognitionError notResponding() { return {Kind::notResponding, {}}; }
  static RecognitionError cancelled() { return {Kind::cancelled, {}}; }
  static RecognitionError imageUnavailable() { return {Kind::imageUnavailable, {}}; }

  bool isCancellation() const { return kind == Kind::cancelled; }
  // The sentence of a stall or of helpers not responding; none otherwise (a caller tells a stall apart by it).
  std::optional<QString> message() const;
  QString errorDescription() const;
  bool operator==(const RecognitionError&) const = default;
};

// As the error presentation and the reports see it: recognition's own domain with the case as code; a
// cancellation is the platform's, which is never shown.
inline constexpr const char* recognitionErrorDomain = "Orbeni.RecognitionError";
PlatformError toPlatformError(const RecognitionError& error);

template <typename T>
using Recognized = std::expected<T, RecognitionError>;

}  // namespace pictavo
