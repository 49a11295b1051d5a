#pragma once

#include "capture/engine/recording/recording_models.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace pictavo {

struct RecordingEvents;

// The camera bubble over the canvas: where it sits (normalised to the canvas, origin at the top left), how big
// it is, its shape, and how small it gets while the camera is zoomed in.
struct VideoBubble {
  enum class Corner { topLeft, topRight, bottomLeft, bottomRight };

  static constexpr double minimumSize = 0.1;
  static constexpr double maximumSize = 0.5;
  static constexpr double minimumZoomedSize = 0.4;
  static constexpr double maximumZoomedSize = 1.0;
  static constexpr double rimFraction = 1.0 / 60;
  static constexpr QPointF defaultCenter{0.86, 0.8};

  bool shows = true;
  QPointF center = defaultCenter;
  double size = 0.24;  // of the canvas's shorter side
  CameraShape shape = CameraShape::circle;
  std::optional<double> cornerRadius;  // of the side; none takes the shape's own
  bool mirrors = true;
  double zoomedSize = 0.7;

  bool operator==(const VideoBubble&) const = default;

  // The first bubble of a recording: where and how the camera was recorded in the source frame.
  static VideoBubble recorded(const RecordingEvents& events);

  double effectiveCornerRadius() const;
  // The corner whose centre this size of bubble has on a canvas, within 0.005 on each axis.
  std::optional<Corner> corner(QPointF centre, QSizeF canvas) const;
  // The centre that puts this size of bubble into a corner of a canvas.
  QPointF cornerCenter(Corner corner, QSizeF canvas) const;
  // Moved so that the whole bubble lies on a canvas.
  VideoBubble keptInside(QSizeF canvas) const;
  // Pixels, origin at the bottom left; shrinks towards its nearest edges as the zoom comes in (0...1).
  QRectF frame(QSizeF canvas, double zoomProgress) const;

  nlohmann::json toJson() const;
  // Nothing only when the value is not an object.
  static std::optional<VideoBubble> fromJson(const nlohmann::json& object);
};

}  // namespace pictavo
