#pragma once

#include "foundation/raw_value.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace pictavo {

// The look of a recording's canvas, as saved looks and preset files carry it. The video edit model owns the
// rest of the edit document; this small value sits here so that presets need nothing above them.
enum class VideoAspect { auto_, wide, vertical, square, standard };
enum class VideoFraming { fit, fill, followPointer };

template <>
struct RawValues<VideoAspect> {
  static constexpr auto entries = rawValueTable<VideoAspect, std::string_view>(
      {{VideoAspect::auto_, "auto"}, {VideoAspect::wide, "wide"}, {VideoAspect::vertical, "vertical"},
       {VideoAspect::square, "square"}, {VideoAspect::standard, "standard"}});
};
template <>
struct RawValues<VideoFraming> {
  static constexpr auto entries = rawValueTable<VideoFraming, std::string_view>(
      {{VideoFraming::fit, "fit"}, {VideoFraming::fill, "fill"}, {VideoFraming::followPointer, "followPointer"}});
};

// The phone frame drawn around a phone recording: kind and frame colour, kept as their raw texts.
struct VideoDevice {
  QString kind;
  QString frameColor;
  bool operator==(const VideoDevice&) const = default;
};

struct VideoLook {
  static constexpr double maximumPadding = 0.2;

  std::optional<QString> background;  // a built-in backdrop id or "#RRGGBB"
  VideoAspect aspect = VideoAspect::auto_;
  VideoFraming framing = VideoFraming::fit;
  double padding = 0;
  double roundness = 0;
  double shadow = 0;
  std::optional<VideoDevice> device;

  bool operator==(const VideoLook&) const = default;

  // Numbers finite and in range, a background that names a backdrop or a colour, fit framing with a device.
  VideoLook normalized() const;
  static bool isBuiltInBackdrop(const QString& id);
  // The twelve built-in backdrop ids in the order they are offered.
  static const std::vector<QString>& builtInBackdropIds();
  // A built-in backdrop's colour codes, top-left first (one for a plain colour); empty for any other id.
  static std::vector<QString> builtInBackdropColors(const QString& id);
  // The localised name of a built-in backdrop; any other id as it stands.
  static QString backdropTitle(const QString& id);
  // "None", "Studio", "Light" and "Midnight", with localised names.
  struct BuiltIn;
  static std::vector<BuiltIn> builtInPresets();

  // True when equal to the default look, compared as it is (not normalised first).
  bool isDefault() const { return *this == VideoLook{}; }

  nlohmann::json toJson() const;
  // Strict: every key present and of its type (saved looks and preset files).
  static std::optional<VideoLook> fromJson(const nlohmann::json& object);
  // Lenient, as an edit document reads its look: a missing or unreadable key takes its default and the result is
  // normalised; nothing only when the value is not an object.
  static std::optional<VideoLook> fromLenientJson(const nlohmann::json& object);
};

struct VideoLook::BuiltIn {
  QString name;
  VideoLook look;
};

}  // namespace pictavo
