#include "media/scene/caption_style.h"

#include "media/scene/video_json_fields.h"

namespace pictavo {

using namespace video_json;

Json CaptionStyle::toJson() const {
  return {{"appearance", rawValue(appearance).toStdString()},
          {"size", size},
          {"bottom", bottom},
          {"highlightsWords", highlightsWords},
          {"position", rawValue(position).toStdString()}};
}

std::optional<CaptionStyle> CaptionStyle::fromJson(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  CaptionStyle style;
  style.appearance = choice<Appearance>(object, "appearance").value_or(Appearance::dark);
  style.size = clampedOr(number(object, "size"), 0.042, minimumSize, maximumSize);
  style.bottom = clampedOr(number(object, "bottom"), 0.07, 0, 0.4);
  style.highlightsWords = boolean(object, "highlightsWords").value_or(true);
  style.position = choice<Position>(object, "position").value_or(Position::bottom);
  return style;
}

}  // namespace pictavo
