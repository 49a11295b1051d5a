#pragma once

#include "media/scene/caption_style.h"

namespace pictavo {

// The caption settings of one edit: shown, their look, drawn into exported frames, saved as subtitle files.
struct VideoCaptionOptions {
  bool shows = true;
  CaptionStyle style;
  bool burnsIn = true;
  bool writesFiles = false;

  bool operator==(const VideoCaptionOptions&) const = default;

  // Captions are drawn into frames only when shown and burnt in.
  bool burnsCaptions() const { return shows && burnsIn; }

  nlohmann::json toJson() const;
  // Nothing only when the value is not an object; each bad key takes its default.
  static std::optional<VideoCaptionOptions> fromJson(const nlohmann::json& object);
};

}  // namespace pictavo
