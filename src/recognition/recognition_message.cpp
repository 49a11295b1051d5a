#include "recognition/recognition_message.h"

#include "platform/json/json_qt.h"

namespace pictavo {

namespace {

const char* const kindNames[] = {"hello", "read", "cancel", "progress", "result", "failure"};
const char* const failureNames[] = {"stalled", "cancelled", "failed"};

template <typename E, std::size_t N>
std::optional<E> caseNamed(const std::string& text, const char* const (&names)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (text == names[i]) return E(i);
  return std::nullopt;
}

nlohmann::json pixelsJson(const RecognitionPixels& p) {
  nlohmann::json value{{"width", p.width},     {"height", p.height},           {"bitsPerComponent", p.bitsPerComponent},
                       {"bitsPerPixel", p.bitsPerPixel}, {"bytesPerRow", p.bytesPerRow}, {"bitmapInfo", p.bitmapInfo}};
  json::putOptional(value, "colorSpace", p.colorSpace);
  json::putOptional(value, "file", p.file);
  return value;
}

template <typename T>
T strict(const nlohmann::json& object, const char* key) {
  const auto& value = object.at(key);
  if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) throw std::invalid_argument(key);
  } else if constexpr (std::is_unsigned_v<T>) {
    if (!value.is_number_unsigned()) throw std::invalid_argument(key);
  } else if constexpr (std::is_integral_v<T>) {
    if (!value.is_number_integer()) throw std::invalid_argument(key);
  }
  return value.get<T>();
}

template <typename T>
std::optional<T> strictOptional(const nlohmann::json& object, const char* key) {
  if (!object.contains(key) || object.at(key).is_null()) return std::nullopt;
  return strict<T>(object, key);
}

RecognitionPixels pixelsFromJson(const nlohmann::json& value) {
  RecognitionPixels p;
  p.width = strict<std::int64_t>(value, "width");
  p.height = strict<std::int64_t>(value, "height");
  p.bitsPerComponent = strict<std::int64_t>(value, "bitsPerComponent");
  p.bitsPerPixel = strict<std::int64_t>(value, "bitsPerPixel");
  p.bytesPerRow = strict<std::int64_t>(value, "bytesPerRow");
  const auto info = strict<std::uint64_t>(value, "bitmapInfo");
  if (info > UINT32_MAX) throw std::invalid_argument("bitmapInfo");
  p.bitmapInfo = std::uint32_t(info);
  p.colorSpace = json::getOptional<QString>(value, "colorSpace");
  p.file = json::getOptional<QString>(value, "file");
  return p;
}

}  // namespace

std::string RecognitionMessage::encoded() const {
  nlohmann::json value{{"kind", kindNames[int(kind)]}, {"id", id}};
  json::putOptional(value, "build", build);
  if (image) value["image"] = pixelsJson(*image);
  if (languages) {
    auto codes = nlohmann::json::array();
    for (const auto& code : *languages) codes.push_back(code);
    value["languages"] = codes;
  }
  json::putOptional(value, "detectsLanguage", detectsLanguage);
  json::putOptional(value, "qos", qos);
  json::putOptional(value, "warm", warm);
  if (result) value["result"] = result->toJson();
  if (failure) value["failure"] = failureNames[int(*failure)];
  json::putOptional(value, "message", message);
  json::putOptional(value, "test", test);
  return json::dump(value);
}

std::optional<RecognitionMessage> RecognitionMessage::decode(std::string_view text) {
  // Results are a few levels deep; the wire's length cap bounds how many values a message holds.
  constexpr json::ParseLimits limits{.depth = 16};
  const nlohmann::json value = json::parseOrDiscarded(text, limits);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  try {
    RecognitionMessage message;
    const auto kind = caseNamed<Kind>(value.at("kind").get<std::string>(), kindNames);
    if (!kind) return std::nullopt;
    message.kind = *kind;
    message.id = strict<std::uint64_t>(value, "id");
    message.build = json::getOptional<QString>(value, "build");
    if (value.contains("image")) message.image = pixelsFromJson(value.at("image"));
    if (value.contains("languages")) {
      QStringList codes;
      for (const auto& code : value.at("languages")) codes << code.get<QString>();
      if (!value.at("languages").is_array()) return std::nullopt;
      message.languages = codes;
    }
    message.detectsLanguage = strictOptional<bool>(value, "detectsLanguage");
    if (const auto qos = strictOptional<std::uint64_t>(value, "qos")) {
      if (*qos > UINT32_MAX) return std::nullopt;
      message.qos = std::uint32_t(*qos);
    }
    message.warm = strictOptional<bool>(value, "warm");
    if (value.contains("result")) {
      message.result = CaptureRecognitionResult::fromJson(value.at("result"));
      if (!message.result) return std::nullopt;
    }
    if (value.contains("failure")) {
      message.failure = caseNamed<Failure>(value.at("failure").get<std::string>(), failureNames);
      if (!message.failure) return std::nullopt;
    }
    message.message = json::getOptional<QString>(value, "message");
    message.test = json::getOptional<QString>(value, "test");
    return message;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace pictavo
