#pragma once

#include "foundation/raw_value.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace pictavo {

// How the captions of a video look. It lives with the edit document, which stores it, below the captions code
// that draws it.
struct CaptionStyle {
  enum class Appearance { dark, light };
  enum class Position { bottom, top };

  static constexpr double minimumSize = 0.02;
  static constexpr double maximumSize = 0.08;

  Appearance appearance = Appearance::dark;
  double size = 0.042;    // text height, of the frame's shorter side
  double bottom = 0.07;   // distance from the edge, of the frame's shorter side
  bool highlightsWords = true;
  Position position = Position::bottom;

  bool operator==(const CaptionStyle&) const = default;

  // Writes the values as stored, unclamped.
  nlohmann::json toJson() const;
  // Nothing only when the value is not an object.
  static std::optional<CaptionStyle> fromJson(const nlohmann::json& object);
};

template <>
struct RawValues<CaptionStyle::Appearance> {
  static constexpr auto entries = rawValueTable<CaptionStyle::Appearance, std::string_view>(
      {{CaptionStyle::Appearance::dark, "dark"}, {CaptionStyle::Appearance::light, "light"}});
};
template <>
struct RawValues<CaptionStyle::Position> {
  static constexpr auto entries = rawValueTable<CaptionStyle::Position, std::string_view>(
      {{CaptionStyle::Position::bottom, "bottom"}, {CaptionStyle::Position::top, "top"}});
};

}  // namespace pictavo
