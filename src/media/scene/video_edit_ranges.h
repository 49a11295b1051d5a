#pragma once

#include "foundation/raw_value.h"

#include <QPointF>
#include <QUuid>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace pictavo {

// How the camera moves into and out of a zoom.
enum class VideoZoomMotion { focused, smooth, instant };

template <>
struct RawValues<VideoZoomMotion> {
  static constexpr auto entries = rawValueTable<VideoZoomMotion, std::string_view>(
      {{VideoZoomMotion::focused, "focused"}, {VideoZoomMotion::smooth, "smooth"}, {VideoZoomMotion::instant, "instant"}});
};

QString title(VideoZoomMotion motion);
double rampDuration(VideoZoomMotion motion);

// 6x^5 - 15x^4 + 10x^3 over x clamped to 0...1: the easing shared by the camera, pointer paths and masks.
double smootherstep(double x);

// A range of source seconds the output leaves out. Times are stored as given; list normalisation brings them into
// range.
struct VideoCut {
  static constexpr double minimumLength = 0.1;

  QUuid id = QUuid::createUuid();
  double start = 0;
  double end = 0;

  bool operator==(const VideoCut&) const = default;
  nlohmann::json toJson() const;
  // Nothing when "start" or "end" is missing or not a number.
  static std::optional<VideoCut> fromJson(const nlohmann::json& object);
};

// A range in which the drawn pointer is hidden.
struct VideoPointerHide {
  static constexpr double defaultLength = 2.0;
  static constexpr double minimumLength = 0.3;

  QUuid id = QUuid::createUuid();
  double start = 0;
  double end = 0;

  bool operator==(const VideoPointerHide&) const = default;
  static std::vector<VideoPointerHide> normalized(const std::vector<VideoPointerHide>& hides, double duration);
  nlohmann::json toJson() const;
  static std::optional<VideoPointerHide> fromJson(const nlohmann::json& object);
};

// A range played faster.
struct VideoSpeed {
  static constexpr double defaultLength = 2.0;
  static constexpr double minimumLength = 0.3;
  static constexpr double defaultRate = 2.0;
  static constexpr double rateChoices[] = {1.5, 2, 4, 8};

  QUuid id = QUuid::createUuid();
  double start = 0;
  double end = 0;
  double rate = defaultRate;

  static constexpr double minimumRate = 1.1;
  static constexpr double maximumRate = 16;

  bool operator==(const VideoSpeed&) const = default;
  static std::vector<VideoSpeed> normalized(const std::vector<VideoSpeed>& speeds, double duration);
  nlohmann::json toJson() const;
  static std::optional<VideoSpeed> fromJson(const nlohmann::json& object);
};

// A range in which the camera zooms in.
struct VideoZoom {
  static constexpr double defaultScale = 2.0;
  static constexpr double minimumScale = 1.25;
  static constexpr double maximumScale = 4.0;
  static constexpr double defaultLength = 3.0;
  static constexpr double minimumLength = 0.5;

  QUuid id = QUuid::createUuid();
  double start = 0;
  double end = 0;
  double scale = defaultScale;
  std::optional<QPointF> focus;  // normalised, top left origin; none follows the pointer
  bool isAutomatic = false;
  std::optional<VideoZoomMotion> motion;  // none takes the edit's motion

  bool operator==(const VideoZoom&) const = default;

  // Sorted by start, inside 0...duration, each at least its minimum length and behind its predecessor, values in
  // range.
  static std::vector<VideoZoom> normalized(const std::vector<VideoZoom>& zooms, double duration);

  // Seconds the camera takes to reach the zoom.
  double ramp(VideoZoomMotion defaultMotion) const;
  // A copy with another motion (none follows the edit's). An automatic zoom moves its start so that the camera
  // still arrives at the click, or where it arrived before; never before `lowerBound` nor within 0.5 s of its end.
  VideoZoom withMotion(std::optional<VideoZoomMotion> newMotion, VideoZoomMotion editMotion,
                       std::optional<double> clickTime, double lowerBound) const;

  nlohmann::json toJson() const;
  static std::optional<VideoZoom> fromJson(const nlohmann::json& object);
};

}  // namespace pictavo
