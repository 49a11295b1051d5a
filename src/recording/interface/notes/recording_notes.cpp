#include "recording/interface/notes/recording_notes.h"

#include "foundation/settings/app_settings.h"
#include "platform/json/json_qt.h"

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

bool notesFrameFinite(const QRectF& r) {
  return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

std::optional<double> notesNumber(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

}  // namespace

RecordingNotes RecordingNotes::normalized() const {
  RecordingNotes repaired = *this;
  repaired.speed = std::clamp(speed, minimumSpeed, maximumSpeed);
  repaired.fontSize = std::isfinite(fontSize) ? std::clamp(fontSize, minimumFontSize, maximumFontSize) : 22.0;
  if (frame && (!notesFrameFinite(*frame) || frame->width() < minimumWidth || frame->height() < minimumHeight))
    repaired.frame.reset();
  return repaired;
}

RecordingNotes RecordingNotes::fromJsonData(QByteArrayView data) {
  RecordingNotes notes;
  // The text itself is one value: a record's limits leave room for any note.
  const nlohmann::json document =
      json::parseOrDiscarded(std::string_view(data.data(), std::size_t(data.size())), json::recordLimits);
  if (!document.is_object()) return notes;
  if (const auto text = document.find("text"); text != document.end() && text->is_string())
    notes.text = QString::fromStdString(text->get<std::string>());
  if (const auto speed = notesNumber(document, "speed"); speed && std::isfinite(*speed))
    notes.speed = int(std::clamp(*speed, -1e6, 1e6));
  if (const auto size = notesNumber(document, "fontSize")) notes.fontSize = *size;
  if (const auto shown = document.find("isShown"); shown != document.end() && shown->is_boolean())
    notes.isShown = shown->get<bool>();
  if (const auto frame = document.find("frame"); frame != document.end()) {
    try {
      notes.frame = frame->get<QRectF>();
    } catch (const nlohmann::json::exception&) {
    }
  }
  return notes;
}

QByteArray RecordingNotes::toJsonData() const {
  nlohmann::json document = {{"text", text}, {"speed", speed}, {"fontSize", fontSize}, {"isShown", isShown}};
  if (frame) document["frame"] = *frame;
  return QByteArray::fromStdString(json::dump(document));
}

const SettingKey<RecordingNotes>& RecordingNotes::settingKey() {
  using Value = UserDefaults::Value;
  static const SettingKey<RecordingNotes> key{
      QStringLiteral("RecordingNotes"), RecordingNotes{},
      [](const Value& stored) -> std::optional<RecordingNotes> {
        const auto bytes = SettingReadRules::data(stored);
        if (!bytes) return std::nullopt;
        return fromJsonData(*bytes).normalized();
      },
      [](const RecordingNotes& value) -> std::optional<Value> { return Value{value.normalized().toJsonData()}; },
      false};
  return key;
}

RecordingNotes RecordingNotes::stored(const AppSettings& settings) { return settings.value(settingKey()); }

void RecordingNotes::store(AppSettings& settings, const RecordingNotes& notes) {
  settings.setValue(settingKey(), notes);
}

}  // namespace pictavo
