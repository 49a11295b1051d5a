#pragma once

#include "recognition/capture_recognition_result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pictavo {

// The layout of raw pixel bytes sent to a recognition helper (bitmap-info bits as the wire format keeps them).
struct RecognitionPixels {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t bitsPerComponent = 0;
  std::int64_t bitsPerPixel = 0;
  std::int64_t bytesPerRow = 0;
  std::uint32_t bitmapInfo = 0;
  std::optional<QString> colorSpace;
  std::optional<QString> file;
  bool operator==(const RecognitionPixels&) const = default;
};

// One message between the application and a recognition helper child.
struct RecognitionMessage {
  enum class Kind { hello, read, cancel, progress, result, failure };
  enum class Failure { stalled, cancelled, failed };

  Kind kind = Kind::hello;
  std::uint64_t id = 0;
  std::optional<QString> build;
  std::optional<RecognitionPixels> image;
  std::optional<QStringList> languages;
  std::optional<bool> detectsLanguage;
  std::optional<std::uint32_t> qos;
  std::optional<bool> warm;
  std::optional<CaptureRecognitionResult> result;
  std::optional<Failure> failure;
  std::optional<QString> message;
  std::optional<QString> test;

  static RecognitionMessage make(Kind kind, std::uint64_t id) {
    RecognitionMessage message;
    message.kind = kind;
    message.id = id;
    return message;
  }
  std::string encoded() const;
  // None when a required key is missing, a kind or failure is unknown (exact case) or a type is wrong.
  static std::optional<RecognitionMessage> decode(std::string_view text);
};

}  // namespace pictavo
