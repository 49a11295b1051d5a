#pragma once

#include "annotate/annotation_item.h"
#include "capture/store/capture_kind.h"
#include "capture/store/window_shadow.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pictavo {

// The pointer as it was on the screen: its image and the image's rectangle (points, y up, in the coordinates
// of whatever holds it).
struct CursorSnapshot {
  QImage image;
  QRectF frame;
};

// What a finished selection leaves the overlay as: the cut pixels, annotations in the cut's own points
// (origin bottom-left) and where it came from.
struct CaptureSelection {
  QImage image;
  QSizeF logicalSize;
  std::vector<AnnotationItem> annotations;
  QString title;
  CaptureKind kind = CaptureKind::area;
  std::optional<QString> sourceApp;
  std::optional<CursorSnapshot> cursor;
  std::optional<std::uint32_t> windowID;
  bool skipsAutoBeautify = false;
  std::optional<WindowShadow> windowShadow;
};

// `image` with the pointer drawn in; `area` is what the image shows, in the cursor frame's points. None
// when the image is empty.
std::optional<QImage> compositeCursor(const QImage& image, const CursorSnapshot& cursor, const QRectF& area);

}  // namespace pictavo
