#pragma once

#include "annotate/annotation_item.h"
#include "capture/store/capture_document.h"
#include "capture/store/capture_error.h"
#include "capture/store/capture_kind.h"
#include "capture/store/window_shadow.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <QDateTime>

#include <cstdint>
#include <expected>
#include <functional>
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

  // The history document of this capture, with the pointer burned in when there is one.
  std::expected<CaptureDocument, CaptureError> document(const QDateTime& date) const;
  // The same through the capture work ("Saving screenshot…" when large or busy), dated now.
  void makeDocument(bool alwaysAsync,
                    std::function<void(std::expected<CaptureDocument, CaptureError>)> completion) const;
};

// `image` with the pointer drawn in; `area` is what the image shows, in the cursor frame's points. None
// when the image is empty.
std::optional<QImage> compositeCursor(const QImage& image, const CursorSnapshot& cursor, const QRectF& area);

}  // namespace pictavo
