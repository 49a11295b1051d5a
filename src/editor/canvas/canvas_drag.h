#pragma once

#include "annotate/annotation_item.h"
#include "annotate/resize_handle.h"
#include "editor/canvas/edit_state.h"

#include <QPointF>
#include <QRectF>
#include <QUuid>

#include <optional>
#include <variant>

namespace pictavo {

// The pointer gesture in progress on the editor canvas; each `before` is the snapshot of the press.
namespace Drag {
struct Moving {
  QPointF origin;
  EditState before;
  AnnotationItem original;
  std::optional<QUuid> source;
};
struct Resizing {
  int handle = 0;
  EditState before;
};
struct TextBox {
  QPointF origin;
  std::optional<QRectF> box;
};
struct CropNew {
  QPointF origin;
  EditState before;
};
struct CropMove {
  QPointF origin;
  QRectF start;
  EditState before;
};
struct CropResize {
  ResizeHandle handle;
  QRectF start;
  EditState before;
};
struct None {};
struct Drawing {};
}  // namespace Drag

using CanvasDrag = std::variant<Drag::Moving, Drag::Resizing, Drag::TextBox, Drag::CropNew, Drag::CropMove,
                                Drag::CropResize, Drag::None, Drag::Drawing>;

}  // namespace pictavo
