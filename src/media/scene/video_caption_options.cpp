#include "media/scene/video_caption_options.h"

#include "media/scene/video_json_fields.h"

namespace pictavo {

using namespace video_json;

Json VideoCaptionOptions::toJson() const {
  return {{"shows", shows}, {"style", style.toJson()}, {"burnsIn", burnsIn}, {"writesFiles", writesFiles}};
}

std::optional<VideoCaptionOptions> VideoCaptionOptions::fromJson(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  VideoCaptionOptions options;
  options.shows = boolean(object, "shows").value_or(true);
  if (const Json* style = field(object, "style"))
    options.style = CaptionStyle::fromJson(*style).value_or(CaptionStyle{});
  options.burnsIn = boolean(object, "burnsIn").value_or(true);
  options.writesFiles = boolean(object, "writesFiles").value_or(false);
  return options;
}

}  // namespace pictavo
