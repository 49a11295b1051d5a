#include "media/scene/video_overlay_styles.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/color_code.h"
#include "media/scene/video_json_fields.h"

namespace pictavo {

using namespace video_json;

QString title(VideoPointerEnding ending) {
  switch (ending) {
    case VideoPointerEnding::recorded: return L10n::localized(QStringLiteral("As Recorded"));
    case VideoPointerEnding::loop: return L10n::localized(QStringLiteral("Back to Start"));
    case VideoPointerEnding::freeze: return L10n::localized(QStringLiteral("Hold Still"));
  }
  return {};
}

QString title(VideoKeysStyle::Position position) {
  return position == VideoKeysStyle::Position::top ? L10n::localized(QStringLiteral("Top"))
                                                   : L10n::localized(QStringLiteral("Bottom"));
}

VideoCursorStyle VideoCursorStyle::forRecording(std::optional<double> cursorScale) {
  VideoCursorStyle style;
  style.size = clampedOr(cursorScale.value_or(1.0), 1.5, 1.5, maximumSize);
  return style;
}

Json VideoCursorStyle::toJson() const {
  return {{"shows", shows},
          {"size", size},
          {"smoothing", smoothing},
          {"hidesWhenIdle", hidesWhenIdle},
          {"pulsesOnClick", pulsesOnClick},
          {"ending", rawValue(ending).toStdString()}};
}

std::optional<VideoCursorStyle> VideoCursorStyle::fromJson(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  VideoCursorStyle style;
  style.shows = boolean(object, "shows").value_or(true);
  style.size = clampedOr(number(object, "size"), 1.5, minimumSize, maximumSize);
  style.smoothing = clampedOr(number(object, "smoothing"), 0.5, 0, 1);
  style.hidesWhenIdle = boolean(object, "hidesWhenIdle").value_or(false);
  style.pulsesOnClick = boolean(object, "pulsesOnClick").value_or(true);
  style.ending = choice<VideoPointerEnding>(object, "ending").value_or(VideoPointerEnding::recorded);
  return style;
}

Json VideoClickStyle::toJson() const { return {{"color", color.toStdString()}}; }

std::optional<VideoClickStyle> VideoClickStyle::fromJson(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  VideoClickStyle style;
  // Kept exactly as written when it reads as a colour.
  if (auto color = text(object, "color"); color && ColorCode::isValid(*color)) style.color = *color;
  return style;
}

Json VideoKeysStyle::toJson() const { return {{"size", size}, {"position", rawValue(position).toStdString()}}; }

std::optional<VideoKeysStyle> VideoKeysStyle::fromJson(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  VideoKeysStyle style;
  style.size = clampedOr(number(object, "size"), 1.0, minimumSize, maximumSize);
  style.position = choice<Position>(object, "position").value_or(Position::bottom);
  return style;
}

}  // namespace pictavo
