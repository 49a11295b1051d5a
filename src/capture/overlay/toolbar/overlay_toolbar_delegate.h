#pragma once

#include "annotate/annotation_tool.h"
#include "capture/overlay/toolbar/overlay_toolbar_option.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <optional>

namespace pictavo {

// What the annotation tool bar reports to its owner, the selection canvas. A choice (tool, size, colour,
// option) is reported after the bar stored it, so the owner may read the bar's fields.
class OverlayToolbarDelegate {
 public:
  virtual ~OverlayToolbarDelegate() = default;

  virtual void toolbarDidSelectTool(std::optional<AnnotationTool> tool) = 0;
  virtual void toolbarDidSelectSize(StrokeSize size) = 0;
  virtual void toolbarDidSelectColor(const QColor& color) = 0;
  virtual void toolbarDidSelectOption(const OverlayToolbarOption& option) = 0;
  virtual void toolbarDidUndo() = 0;
  virtual void toolbarDidRedo() = 0;
  virtual void toolbarDidRecognizeText() = 0;
  virtual void toolbarDidPin() = 0;
  virtual void toolbarDidBeautify() = 0;
  virtual void toolbarDidSave() = 0;
  virtual void toolbarDidCancel() = 0;
  // The done button, and in the scrolling layout the start button; `shift` when it was clicked with Shift held.
  virtual void toolbarDidFinish(bool shift) = 0;
  // The hovered button's bounds in the tool bar's coordinates, none when the pointer left it.
  virtual void toolbarDidHover(const std::optional<QRectF>& rect, const QString& label,
                               const std::optional<QString>& shortcut) = 0;
  virtual void toolbarDidToggleSpokenLabels() = 0;
};

}  // namespace pictavo
