#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace pictavo {

// Boxes are normalised to the whole image (0...1), origin bottom-left.
struct RecognizedBlock {
  QString text;
  QRectF box;
  QStringList lines;
  bool operator==(const RecognizedBlock&) const = default;
};

struct RecognizedCode {
  QString payload;
  QRectF box;
  // The payload as a plain web link, or none.
  std::optional<QUrl> webURL() const;
  bool operator==(const RecognizedCode&) const = default;
};

// The text blocks (in reading order) and QR codes (one per payload) of one image.
struct CaptureRecognitionResult {
  std::vector<RecognizedBlock> blocks;
  std::vector<RecognizedCode> codes;

  static CaptureRecognitionResult empty() { return {}; }
  bool isEmpty() const { return blocks.empty() && codes.empty(); }
  QString plainText() const;
  QStringList codePayloads() const;
  QString text(bool keepingLineBreaks) const;
  std::int64_t characterCount() const;
  // The text stored in the history for search.
  QString searchText() const;

  nlohmann::json toJson() const;
  // None when a key is missing or has the wrong type.
  static std::optional<CaptureRecognitionResult> fromJson(const nlohmann::json& value);
  bool operator==(const CaptureRecognitionResult&) const = default;
};

}  // namespace pictavo
