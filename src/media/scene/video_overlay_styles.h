#pragma once

#include "foundation/raw_value.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace pictavo {

// What the drawn pointer does after the recorded samples end.
enum class VideoPointerEnding { recorded, loop, freeze };

template <>
struct RawValues<VideoPointerEnding> {
  static constexpr auto entries = rawValueTable<VideoPointerEnding, std::string_view>(
      {{VideoPointerEnding::recorded, "recorded"}, {VideoPointerEnding::loop, "loop"},
       {VideoPointerEnding::freeze, "freeze"}});
};
QString title(VideoPointerEnding ending);

// The pointer drawn into the video.
struct VideoCursorStyle {
  static constexpr double minimumSize = 0.5;
  static constexpr double maximumSize = 3.0;

  bool shows = true;
  double size = 1.5;
  double smoothing = 0.5;
  bool hidesWhenIdle = false;
  bool pulsesOnClick = true;
  VideoPointerEnding ending = VideoPointerEnding::recorded;

  bool operator==(const VideoCursorStyle&) const = default;

  static VideoCursorStyle standard() { return {}; }
  // A new recording's style: its recorded cursor scale (1 when none) clamped to 1.5...3.
  static VideoCursorStyle forRecording(std::optional<double> cursorScale);

  nlohmann::json toJson() const;
  // Nothing only when the value is not an object.
  static std::optional<VideoCursorStyle> fromJson(const nlohmann::json& object);
};

// Click rings.
struct VideoClickStyle {
  static inline const QString defaultColor = QStringLiteral("#FFCB30");

  QString color = defaultColor;

  bool operator==(const VideoClickStyle&) const = default;
  nlohmann::json toJson() const;
  static std::optional<VideoClickStyle> fromJson(const nlohmann::json& object);
};

// Keystroke cards.
struct VideoKeysStyle {
  enum class Position { bottom, top };
  static constexpr double minimumSize = 0.5;
  static constexpr double maximumSize = 2.0;

  double size = 1.0;
  Position position = Position::bottom;

  bool operator==(const VideoKeysStyle&) const = default;

  static VideoKeysStyle standard() { return {}; }
  nlohmann::json toJson() const;
  static std::optional<VideoKeysStyle> fromJson(const nlohmann::json& object);
};

template <>
struct RawValues<VideoKeysStyle::Position> {
  static constexpr auto entries = rawValueTable<VideoKeysStyle::Position, std::string_view>(
      {{VideoKeysStyle::Position::bottom, "bottom"}, {VideoKeysStyle::Position::top, "top"}});
};
QString title(VideoKeysStyle::Position position);

}  // namespace pictavo
