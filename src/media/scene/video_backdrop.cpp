#include "media/scene/video_backdrop.h"

#include "annotate/video_look.h"
#include "foundation/theme/color_code.h"

namespace pictavo::VideoBackdrop {

std::optional<std::vector<QColor>> colors(const std::optional<QString>& background) {
  if (!background) return std::nullopt;
  if (VideoLook::isBuiltInBackdrop(*background)) {
    std::vector<QColor> result;
    for (const QString& code : VideoLook::builtInBackdropColors(*background))
      if (auto colour = ColorCode::parse(code)) result.push_back(*colour);
    return result;
  }
  if (auto colour = ColorCode::parse(*background)) return std::vector<QColor>{*colour};
  return std::nullopt;
}

}  // namespace pictavo::VideoBackdrop
