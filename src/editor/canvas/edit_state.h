#pragma once

#include "annotate/annotation_item.h"
#include "annotate/beautify_style.h"
#include "capture/store/capture_document.h"
#include "capture/store/window_shadow.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace pictavo {

// The editable part of a document: the unit of the canvas's undo history. The base PNG is an implicitly
// shared QByteArray, so many snapshots of one picture hold one buffer.
struct EditState {
  std::vector<AnnotationItem> annotations;
  std::optional<QRectF> crop;
  std::optional<BeautifyStyle> beautify;
  std::optional<double> outputScale;
  std::optional<WindowShadow> windowShadow;
  QByteArray basePNG;
  QSizeF logicalSize;
  int revision = 0;

  static EditState of(const CaptureDocument& document, int revision) {
    return {document.annotations, document.crop,          document.beautify,    document.outputScale,
            document.windowShadow, document.basePNG,       document.logicalSize, revision};
  }
  bool operator==(const EditState&) const = default;
};

}  // namespace pictavo
