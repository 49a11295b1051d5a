#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>

#include <optional>

namespace pictavo {

// A pointer picture with its tip: drawn once, then only scaled.
struct VideoPointerGlyph {
  static constexpr double builtInPixelsPerPoint = 48.0 / 11;
  // Recorded pointer pictures are never larger than this on a side.
  static constexpr int largestRecordedSide = 1024;

  QImage image;     // premultiplied
  QPointF hotSpot;  // pixels from the image's top-left corner
  double pixelsPerPoint = 1;

  // The vector glyph of a cursor kind's raw name, made once per process; none for kinds without one.
  static const VideoPointerGlyph* builtIn(const QString& kind);
  static const VideoPointerGlyph* arrow() { return builtIn(QStringLiteral("arrow")); }
  // A recorded PNG picture of a pointer `pointSize` points wide: checked against the size limit before it is
  // decoded; none when it is too large, does not decode or has no width.
  static std::optional<VideoPointerGlyph> recorded(const QByteArray& png, double pointWidth, QPointF hotSpotPoints);
};

// The click ring: a 256-pixel circle, lightly filled and stroked in the click colour.
namespace VideoClickGlyph {
// The colour code (`ColorCode::parse`); when it does not read, the default click colour.
std::optional<QImage> make(const QString& color);
}  // namespace VideoClickGlyph

}  // namespace pictavo
