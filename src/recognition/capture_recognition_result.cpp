#include "recognition/capture_recognition_result.h"

#include "platform/json/json_qt.h"

namespace pictavo {

namespace {

QStringList nonEmpty(QStringList pieces) {
  pieces.removeAll(QString());
  return pieces;
}

}  // namespace

QString CaptureRecognitionResult::plainText() const {
  QStringList lines;
  for (const auto& block : blocks) lines += block.lines;
  return lines.join(QLatin1Char('\n'));
}

QStringList CaptureRecognitionResult::codePayloads() const {
  QStringList payloads;
  for (const auto& code : codes) payloads << code.payload;
  return payloads;
}

QString CaptureRecognitionResult::text(bool keepingLineBreaks) const {
  QStringList pieces;
  for (const auto& block : blocks) pieces << (keepingLineBreaks ? block.lines.join(QLatin1Char('\n')) : block.text);
  return pieces.join(keepingLineBreaks ? QStringLiteral("\n\n") : QStringLiteral("\n"));
}

std::int64_t CaptureRecognitionResult::characterCount() const {
  std::int64_t count = 0;
  for (const auto& block : blocks) {
    for (const char32_t c : block.lines.join(QString()).toUcs4())
      if (!QChar::isSpace(c)) ++count;
  }
  return count;
}

QString CaptureRecognitionResult::searchText() const {
  return nonEmpty(QStringList{plainText()} + codePayloads()).join(QLatin1Char('\n'));
}

nlohmann::json CaptureRecognitionResult::toJson() const {
  auto blockArray = nlohmann::json::array();
  for (const auto& block : blocks) {
    auto lines = nlohmann::json::array();
    for (const auto& line : block.lines) lines.push_back(line);
    blockArray.push_back({{"text", block.text}, {"box", block.box}, {"lines", lines}});
  }
  auto codeArray = nlohmann::json::array();
  for (const auto& code : codes) codeArray.push_back({{"payload", code.payload}, {"box", code.box}});
  return {{"blocks", blockArray}, {"codes", codeArray}};
}

std::optional<CaptureRecognitionResult> CaptureRecognitionResult::fromJson(const nlohmann::json& value) {
  try {
    CaptureRecognitionResult result;
    for (const auto& block : value.at("blocks")) {
      RecognizedBlock decoded{block.at("text").get<QString>(), block.at("box").get<QRectF>(), {}};
      for (const auto& line : block.at("lines")) decoded.lines << line.get<QString>();
      if (!block.at("lines").is_array()) return std::nullopt;
      result.blocks.push_back(std::move(decoded));
    }
    for (const auto& code : value.at("codes"))
      result.codes.push_back({code.at("payload").get<QString>(), code.at("box").get<QRectF>()});
    if (!value.at("blocks").is_array() || !value.at("codes").is_array()) return std::nullopt;
    return result;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace pictavo
