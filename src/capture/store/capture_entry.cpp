#include "capture/store/capture_entry.h"

#include "capture/store/store_json.h"

#include <algorithm>

namespace pictavo {

// Without a trimmed copy: the text of a long capture runs to megabytes, and tiles ask on every configure.
bool CaptureEntry::hasText() const {
  return std::ranges::any_of(recognizedText, [](QChar c) { return !c.isSpace(); });
}

bool operator==(const CaptureEntry& a, const CaptureEntry& b) {
  return a.id == b.id && a.title == b.title && a.createdAt == b.createdAt && a.updatedAt == b.updatedAt &&
         a.pixelWidth == b.pixelWidth && a.pixelHeight == b.pixelHeight && a.recognizedText == b.recognizedText &&
         a.kind == b.kind && a.annotationCount == b.annotationCount && a.sourceApp == b.sourceApp &&
         a.qrCount == b.qrCount && a.byteCount == b.byteCount && a.frameCount == b.frameCount &&
         a.duration == b.duration && a.mediaFile == b.mediaFile && a.videoEdit == b.videoEdit &&
         a.framesPerSecond == b.framesPerSecond && a.hasMicrophone == b.hasMicrophone &&
         a.hasSystemAudio == b.hasSystemAudio;
}

std::expected<std::string, DecodingError> CaptureEntry::encoded() const {
  nlohmann::json object = nlohmann::json::object();
  object["id"] = id;
  object["title"] = title;
  object["createdAt"] = createdAt;
  object["updatedAt"] = updatedAt;
  object["pixelWidth"] = pixelWidth;
  object["pixelHeight"] = pixelHeight;
  object["recognizedText"] = recognizedText;
  if (kind) object["kind"] = rawValue(*kind);
  pictavo::json::putOptional(object, "annotationCount", annotationCount);
  pictavo::json::putOptional(object, "sourceApp", sourceApp);
  pictavo::json::putOptional(object, "qrCount", qrCount);
  pictavo::json::putOptional(object, "byteCount", byteCount);
  pictavo::json::putOptional(object, "frameCount", frameCount);
  pictavo::json::putOptional(object, "duration", duration);
  pictavo::json::putOptional(object, "mediaFile", mediaFile);
  pictavo::json::putOptional(object, "videoEdit", videoEdit);
  pictavo::json::putOptional(object, "framesPerSecond", framesPerSecond);
  pictavo::json::putOptional(object, "hasMicrophone", hasMicrophone);
  pictavo::json::putOptional(object, "hasSystemAudio", hasSystemAudio);
  if (storejson::holdsNonFinite(object)) return std::unexpected(DecodingError{"", "a number is not finite"});
  return pictavo::json::dumpEscapingSlashes(object);
}

std::expected<CaptureEntry, DecodingError> CaptureEntry::decode(std::string_view text) {
  using namespace storejson;
  auto parsed = json::parse(text, metadataLimits());
  if (!parsed)
    return std::unexpected(DecodingError{"", parsed.error() == json::ParseRefusal::notJSON ? "not JSON" : "past a limit"});
  Json& object = *parsed;
  if (!object.is_object()) return std::unexpected(DecodingError{"", "expected an object"});
  try {
    CaptureEntry entry;
    entry.id = toUuid(required(object, "id"), "id");
    entry.title = toText(required(object, "title"), "title");
    entry.createdAt = toDate(required(object, "createdAt"), "createdAt");
    entry.updatedAt = toDate(required(object, "updatedAt"), "updatedAt");
    entry.pixelWidth = toInt64(required(object, "pixelWidth"), "pixelWidth");
    entry.pixelHeight = toInt64(required(object, "pixelHeight"), "pixelHeight");
    entry.recognizedText = toText(required(object, "recognizedText"), "recognizedText");
    if (const Json* kind = field(object, "kind")) {
      // Strict here, unlike the project file: an unknown kind makes the entry unreadable.
      entry.kind = enumFromRaw<CaptureKind>(toText(*kind, "kind"));
      if (!entry.kind) fail("kind", "unknown capture kind");
    }
    entry.annotationCount = optionalField(object, "annotationCount", toInt64);
    entry.sourceApp = optionalField(object, "sourceApp", toText);
    entry.qrCount = optionalField(object, "qrCount", toInt64);
    entry.byteCount = optionalField(object, "byteCount", toInt64);
    // A size below zero was never measured: the item's size is unknown, not echoed.
    if (entry.byteCount && *entry.byteCount < 0) entry.byteCount.reset();
    entry.frameCount = optionalField(object, "frameCount", toInt64);
    entry.duration = optionalField(object, "duration", toDouble);
    entry.mediaFile = optionalField(object, "mediaFile", toText);
    if (const Json* edit = field(object, "videoEdit")) {
      if (!edit->is_object()) fail("videoEdit", "expected an object");
      entry.videoEdit = std::move(object["videoEdit"]);
    }
    entry.framesPerSecond = optionalField(object, "framesPerSecond", toDouble);
    entry.hasMicrophone = optionalField(object, "hasMicrophone", toBool);
    entry.hasSystemAudio = optionalField(object, "hasSystemAudio", toBool);
    return entry;
  } catch (const JsonFieldError& error) {
    return std::unexpected(error.error);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(DecodingError{"", error.what()});
  }
}

bool historyOrder(const CaptureEntry& a, const CaptureEntry& b) { return a.createdAt > b.createdAt; }

void sortIntoHistoryOrder(std::vector<CaptureEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), historyOrder);
}

}  // namespace pictavo
