#pragma once

#include "capture/engine/recording/recording_models.h"

#include <QRectF>
#include <QSize>

namespace pictavo::RecordingGeometry {

// The rectangle moved, same size, so that it lies inside `bounds` (aligned to the minimum corner on an axis
// where it is larger).
QRectF clamp(const QRectF& rect, const QRectF& bounds);
// Frame rate × pixels must not exceed 445,000,000.
bool allowsFrameRate(int framesPerSecond, double width, double height);
// The movie's pixel size for an area in points: within the codec's limits, never enlarged, even sides.
QSize videoSize(VideoCodec codec, double width, double height, double scale);

}  // namespace pictavo::RecordingGeometry
