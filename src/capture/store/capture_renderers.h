#pragma once

#include "capture/store/capture_error.h"

#include <QImage>
#include <QSizeF>
#include <QUuid>

#include <expected>
#include <functional>
#include <vector>

class QPainter;

namespace pictavo {

struct AnnotationItem;
struct BeautifyStyle;

// The drawing a document needs from the annotation model: the annotations over the base picture, and the
// framing around the finished content. The painter handed to `drawAnnotations` maps the document's points
// (origin bottom-left, y up) onto the bitmap.
struct CaptureRenderers {
  std::function<void(QPainter& painter, const QImage& base, const std::vector<AnnotationItem>& items,
                     const QUuid& documentID, QSizeF logicalSize)>
      drawAnnotations;
  // The framed canvas at `scale` pixels per point, 8-bit sRGB.
  std::function<std::expected<QImage, CaptureError>(const QImage& content, const BeautifyStyle& style, double scale,
                                                    QSizeF contentSize)>
      renderBeautify;

  static CaptureRenderers current();
  // The annotation model's own renderers unless others were installed (tests install stand-ins); an empty
  // value restores them.
  static void install(CaptureRenderers renderers);
};

}  // namespace pictavo
