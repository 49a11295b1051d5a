#include "media/scene/video_backdrop.h"

#include "media/scene/video_pointer_glyph.h"

#include <utility>

namespace pictavo::VideoBackdrop {

std::optional<std::vector<QColor>> colors(const std::optional<QString>& background) {
  if (!background) return std::nullopt;
  static const std::pair<const char*, std::vector<const char*>> builtIn[] = {
      {"aurora", {"#4257E8", "#9B4FD6", "#FF9A8B"}}, {"sunset", {"#FF7E5F", "#FEB47B"}},
      {"ocean", {"#1C92D2", "#7FE3F0"}},             {"forest", {"#134E5E", "#71B280"}},
      {"peach", {"#FDE2C8", "#F7B4C6"}},             {"sky", {"#C9E7FF", "#A7B8F8"}},
      {"midnight", {"#0F2027", "#2C5364", "#5B4B8A"}}, {"graphite", {"#232526", "#4B4E52"}},
      {"mist", {"#EEF1F6", "#D9DFEA"}},              {"white", {"#FFFFFF"}},
      {"mint", {"#D7EBDF"}},                          {"black", {"#0B0C0E"}},
  };
  std::vector<QColor> result;
  for (const auto& [id, hexes] : builtIn) {
    if (*background != QLatin1String(id)) continue;
    for (const char* hex : hexes)
      if (auto colour = VideoClickGlyph::parseHex(QLatin1String(hex))) result.push_back(*colour);
    return result;
  }
  if (auto colour = VideoClickGlyph::parseHex(*background)) return std::vector<QColor>{*colour};
  return std::nullopt;
}

}  // namespace pictavo::VideoBackdrop
