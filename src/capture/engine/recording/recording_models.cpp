#include "capture/engine/recording/recording_models.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/color_code.h"
#include "foundation/theme/theme.h"
#include "platform/json/json_qt.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

template <typename E>
void readOptionsChoice(const json::Json& object, const char* key, E& field) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return;
  if (const auto value = enumFromRaw<E>(found->get_ref<const std::string&>())) field = *value;
}

void readOptionsFlag(const json::Json& object, const char* key, bool& field) {
  const auto found = object.find(key);
  if (found != object.end() && found->is_boolean()) field = found->get<bool>();
}

// Whole numbers only: 30.5 frames is not a stored choice.
void readOptionsCount(const json::Json& object, const char* key, int& field) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) return;
  const auto value = found->get<std::int64_t>();
  if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) field = int(value);
}

void readOptionsText(const json::Json& object, const char* key, QString& field) {
  const auto found = object.find(key);
  if (found != object.end() && found->is_string()) field = QString::fromStdString(found->get<std::string>());
}

void readOptionsOptionalText(const json::Json& object, const char* key, std::optional<QString>& field) {
  const auto found = object.find(key);
  if (found != object.end() && found->is_string()) field = QString::fromStdString(found->get<std::string>());
}

}  // namespace

double cornerRadiusFraction(CameraShape shape) { return shape == CameraShape::circle ? 0.5 : 0.16; }

QString RecordingOptions::defaultClickColor() { return ColorCode::hexString(Theme::hudWarning().resolve()); }

const std::vector<ClickRingColor>& clickRingColors() {
  static const std::vector<ClickRingColor> colors = {
      {ColorCode::hexString(Theme::hudWarning().resolve()), L10n::localized(QStringLiteral("Yellow"))},
      {ColorCode::hexString(Theme::hudDanger().resolve()), L10n::localized(QStringLiteral("Red"))},
      {QStringLiteral("#3A8DFF"), L10n::localized(QStringLiteral("Blue"))},
  };
  return colors;
}

int RecordingOptions::screensMaximumFrameRate() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 60;
  const auto screens = QGuiApplication::screens();
  if (screens.isEmpty()) return 60;
  double highest = 0;
  for (const QScreen* screen : screens) highest = std::max(highest, screen->refreshRate());
  return highest > 0 ? int(std::lround(highest)) : 60;
}

RecordingOptions RecordingOptions::normalized() const {
  RecordingOptions o = *this;
  if (std::ranges::find(frameRateChoices, o.framesPerSecond) == frameRateChoices.end()) o.framesPerSecond = 30;
  if (std::ranges::find(countdownChoices, o.countdown) == countdownChoices.end()) o.countdown = 3;
  if (!ColorCode::isValid(o.clickColor)) o.clickColor = defaultClickColor();
  o.clickColor = Theme::darkVariant(o.clickColor);
  if (o.microphoneID && o.microphoneID->isEmpty()) o.microphoneID.reset();
  if (o.cameraID && o.cameraID->isEmpty()) o.cameraID.reset();
  return o;
}

QByteArray RecordingOptions::toJsonData() const {
  json::Json j = json::Json::object();
  j["format"] = rawValue(format).toStdString();
  j["framesPerSecond"] = framesPerSecond;
  j["quality"] = rawValue(quality).toStdString();
  j["codec"] = rawValue(codec).toStdString();
  if (microphoneID) j["microphoneID"] = microphoneID->toStdString();
  j["recordsSystemAudio"] = recordsSystemAudio;
  j["separateAudioTracks"] = separateAudioTracks;
  j["showsCursor"] = showsCursor;
  j["pointerInPicture"] = pointerInPicture;
  j["showsClicks"] = showsClicks;
  j["clickColor"] = clickColor.toStdString();
  j["showsKeystrokes"] = showsKeystrokes;
  j["keystrokeScope"] = rawValue(keystrokeScope).toStdString();
  j["showsCamera"] = showsCamera;
  if (cameraID) j["cameraID"] = cameraID->toStdString();
  j["cameraShape"] = rawValue(cameraShape).toStdString();
  j["cameraSize"] = rawValue(cameraSize).toStdString();
  j["countdown"] = countdown;
  j["hidesDesktopIcons"] = hidesDesktopIcons;
  j["recordsHDR"] = recordsHDR;
  return QByteArray::fromStdString(json::dump(j));
}

std::optional<RecordingOptions> RecordingOptions::fromJsonData(QByteArrayView data) {
  const json::Json j =
      json::parseOrDiscarded(std::string_view(data.data(), std::size_t(data.size())), json::recordLimits);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  RecordingOptions o;
  readOptionsChoice(j, "format", o.format);
  readOptionsCount(j, "framesPerSecond", o.framesPerSecond);
  readOptionsChoice(j, "quality", o.quality);
  readOptionsChoice(j, "codec", o.codec);
  readOptionsOptionalText(j, "microphoneID", o.microphoneID);
  readOptionsFlag(j, "recordsSystemAudio", o.recordsSystemAudio);
  readOptionsFlag(j, "separateAudioTracks", o.separateAudioTracks);
  readOptionsFlag(j, "showsCursor", o.showsCursor);
  readOptionsFlag(j, "pointerInPicture", o.pointerInPicture);
  readOptionsFlag(j, "showsClicks", o.showsClicks);
  readOptionsText(j, "clickColor", o.clickColor);
  readOptionsFlag(j, "showsKeystrokes", o.showsKeystrokes);
  readOptionsChoice(j, "keystrokeScope", o.keystrokeScope);
  readOptionsFlag(j, "showsCamera", o.showsCamera);
  readOptionsOptionalText(j, "cameraID", o.cameraID);
  readOptionsChoice(j, "cameraShape", o.cameraShape);
  readOptionsChoice(j, "cameraSize", o.cameraSize);
  readOptionsCount(j, "countdown", o.countdown);
  readOptionsFlag(j, "hidesDesktopIcons", o.hidesDesktopIcons);
  readOptionsFlag(j, "recordsHDR", o.recordsHDR);
  return o.normalized();
}

int RecordingOptions::displayMaximumFrameRate() { return maximumFrameRateProvider ? maximumFrameRateProvider() : 60; }

std::vector<int> RecordingOptions::frameRates(int upTo) {
  std::vector<int> rates;
  for (const int rate : frameRateChoices) {
    if (rate <= 60 || rate <= upTo) rates.push_back(rate);
  }
  return rates;
}

int RecordingOptions::supportedFrameRate(int wanted, const std::vector<int>& offered) {
  if (offered.empty()) return 30;
  if (std::ranges::find(offered, wanted) != offered.end()) return wanted;
  std::optional<int> below;
  for (const int rate : offered) {
    if (rate < wanted && (!below || rate > *below)) below = rate;
  }
  return below.value_or(offered.front());
}

bool RecordingOptions::capturesPointer() const {
  return showsCursor && (format == RecordingFormat::gif || pointerInPicture);
}

bool RecordingOptions::showsLiveClicks() const {
  return showsClicks && (format == RecordingFormat::gif || !editorEffects);
}

bool RecordingOptions::showsLiveKeystrokes() const {
  return showsKeystrokes && (format == RecordingFormat::gif || !editorEffects);
}

bool RecordingOptions::recordsCamera() const {
  return showsCamera && format == RecordingFormat::video && cameraTrackEnabled;
}

}  // namespace pictavo
